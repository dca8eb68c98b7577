#!/usr/bin/python3
"""issn serve under bounded hostile traffic, on loopback.

Usage: check_hostile.py ISSN_TOOL [--no-memory-check]

Each case sends a bounded amount of traffic to 127.0.0.1 and stops by
itself: uploads cut short (by length and chunked), a length past the bound,
multipart forms to /api/run, clients that send their head a line every few
seconds, JSON nested millions deep, and more large uploads at once than are
run at a time. After each, the server answers a normal query, and its open
descriptors, its runs' folders and (unless --no-memory-check, as under the
sanitizers) its resident memory are back to where they were.
"""
import concurrent.futures
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import serving

TOOL = sys.argv[1]
MEMORY_CHECK = "--no-memory-check" not in sys.argv[2:]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


work = tempfile.mkdtemp(prefix="check-hostile-")
server, base = serving.start(TOOL, temporary=work)
port = int(base.rsplit(":", 1)[1])
HOST = f"127.0.0.1:{port}"


def connect(timeout=40):
    return socket.create_connection(("127.0.0.1", port), timeout=timeout)


def answer_of(s):
    """The status and JSON body of the answer on s, read until the server
    closes or the body is whole."""
    data = b""
    while True:
        try:
            chunk = s.recv(65536)
        except (ConnectionResetError, socket.timeout):
            break
        if not chunk:
            break
        data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        length = re.search(rb"Content-Length: (\d+)", head, re.I)
        if length and len(body) >= int(length.group(1)):
            break
    head, _, body = data.partition(b"\r\n\r\n")
    status = re.match(rb"HTTP/1\.1 (\d+)", head)
    try:
        message = json.loads(body)
    except ValueError:
        message = {}
    return (int(status.group(1)) if status else None), message


def head(method, path, fields):
    lines = [f"{method} {path} HTTP/1.1", f"Host: {HOST}"]
    lines += [f"{name}: {value}" for name, value in fields.items()]
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def normal_query():
    with connect(10) as s:
        body = urllib.parse.urlencode(
            {"queries": json.dumps({"q0": {"query": "0028-960"}})}).encode()
        s.sendall(head("POST", "/reconcile", {
            "Content-Type": "application/x-www-form-urlencoded",
            "Content-Length": len(body)}) + body)
        status, message = answer_of(s)
    return status == 200 and message["q0"]["result"][0]["id"] == "0028-9604"


def state():
    """Open descriptors, the runs' folders, resident kB."""
    descriptors = len(os.listdir(f"/proc/{server.pid}/fd"))
    folders = sorted(os.path.relpath(os.path.join(root, name), work)
                     for root, names, _ in os.walk(work) for name in names)
    with open(f"/proc/{server.pid}/status") as f:
        rss = int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))
    return descriptors, folders, rss


csv = b"title,issn\r\n" + b"".join(b"Journal %d,0028-9604\r\n" % i for i in range(1000))
run = "/api/run?command=fix&format=csv&column=issn"


def cut_by_length():
    """A CSV whose Content-Length covers it, half of it sent, then silence."""
    with connect() as s:
        s.sendall(head("POST", run, {"Content-Length": len(csv)}) + csv[:len(csv) // 2])
        status, message = answer_of(s)
    check(status == 400 and "not received whole" in message.get("error", ""),
          f"an upload cut short by its length: 400, no run ({status} {message})")


def cut_chunked():
    """A chunked CSV, half of its chunks sent, then silence."""
    chunks = b"".join(b"%x\r\n%s\r\n" % (len(csv[i:i + 1000]), csv[i:i + 1000])
                      for i in range(0, len(csv) // 2, 1000))
    with connect() as s:
        s.sendall(head("POST", run, {"Transfer-Encoding": "chunked"}) + chunks)
        status, message = answer_of(s)
    check(status == 400 and "not received whole" in message.get("error", ""),
          f"a chunked upload cut short: 400, no run ({status} {message})")


def past_the_bound():
    """A length past 1 GiB, refused before any of it is sent."""
    with connect(10) as s:
        s.sendall(head("POST", run, {"Content-Length": 1073741825}))
        status, message = answer_of(s)
    check(status == 413, f"a length past 1 GiB: 413 at once ({status} {message})")


def multipart_forms():
    """51 multipart forms, as curl -F sends them, each refused."""
    body = (b"--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"j.csv\"\r\n"
            b"Content-Type: text/csv\r\n\r\n" + csv[:2000] + b"\r\n--XyZ--\r\n")
    statuses = set()
    for _ in range(51):
        with connect(10) as s:
            s.sendall(head("POST", run, {
                "Content-Type": "multipart/form-data; boundary=XyZ",
                "Content-Length": len(body)}) + body)
            statuses.add(answer_of(s)[0])
    check(statuses == {415}, f"a multipart form to /api/run: 415 ({statuses})")


def slow_heads():
    """Fourteen clients that each send a header line every 4 s, under the
    read timeout; meanwhile the server answers others, and cuts the slow
    ones once their head is overdue."""
    stop = time.monotonic() + 16
    cut = []

    def slow(i):
        with connect(30) as s:
            s.sendall(f"GET /reconcile HTTP/1.1\r\nHost: {HOST}\r\n".encode())
            started = time.monotonic()
            try:
                while time.monotonic() < stop:
                    readable, _, _ = select.select([s], [], [], 4)
                    if readable and not s.recv(65536, socket.MSG_PEEK):
                        cut.append(time.monotonic() - started)
                        return
                    if not readable:
                        s.sendall(f"X-Slow-{i}: {time.monotonic()}\r\n".encode())
                    else:
                        s.recv(65536)
            except (BrokenPipeError, ConnectionResetError):
                cut.append(time.monotonic() - started)

    threads = [threading.Thread(target=slow, args=(i,)) for i in range(14)]
    for thread in threads:
        thread.start()
    time.sleep(5)
    check(normal_query(), "others answered while fourteen clients send their heads slowly")
    for thread in threads:
        thread.join()
    check(len(cut) == 14 and max(cut) < 16,
          f"the slow heads cut once overdue ({len(cut)} of 14)")


def full_queue():
    """As many half-sent heads as the server has workers and places in
    their queue (64 and 512): one more connection hears 503 at once; once
    they are gone, the server answers as before."""
    held = []
    try:
        for _ in range(64 + 512):
            s = connect(10)
            s.sendall(f"GET /reconcile HTTP/1.1\r\nHost: {HOST}\r\n".encode())
            held.append(s)
        time.sleep(0.5)
        with connect(10) as s:
            s.sendall(f"GET /reconcile HTTP/1.1\r\nHost: {HOST}\r\n\r\n".encode())
            status, message = answer_of(s)
        check(status == 503 and message.get("error", "").startswith("busy"),
              f"a connection past the queue: 503 ({status} {message})")
    finally:
        for s in held:
            s.close()


def endless_head():
    """A head of header lines sent as fast as the server reads them, 4 MiB
    of them, never ending."""
    started = time.monotonic()
    with connect(30) as s:
        s.sendall(f"GET /reconcile HTTP/1.1\r\nHost: {HOST}\r\n".encode())
        line = b"X-Filler: " + b"y" * 1000 + b"\r\n"
        try:
            for _ in range(4096):
                s.sendall(line)
            ended = False
        except (BrokenPipeError, ConnectionResetError):
            ended = True
        status, _ = answer_of(s)
    # Cut off by its size, not left to run until its 10 s are out.
    check((ended or status == 400) and time.monotonic() - started < 9,
          f"an endless head cut off at its bound ({status})")


def deep_json():
    """5,000,000 '[' as the JSON API's body and as a batch of queries."""
    deep = b"[" * 5000000
    for path, body, kind in (
            ("/api/fix", deep, "application/json"),
            ("/reconcile", b"queries=" + deep, "application/x-www-form-urlencoded")):
        for _ in range(3):
            with connect(30) as s:
                s.sendall(head("POST", path, {"Content-Type": kind,
                                              "Content-Length": len(body)}) + body)
                status, message = answer_of(s)
            check(status == 400 and "deeper" in message.get("error", ""),
                  f"{path}: JSON nested too deep refused ({status} {message})")


def many_uploads():
    """Eight 20 MiB uploads at once: four have the places and send their
    files slowly; the other four hear 'busy' before sending theirs."""
    big = b"title,issn\r\n" + b"A journal,0028-9604\r\n" * ((20 << 20) // 21)
    holders = [connect(60) for _ in range(4)]
    for s in holders:
        s.sendall(head("POST", run, {"Content-Length": len(big)}) + big[:1 << 20])
    time.sleep(1)
    for i in range(4):
        with connect(10) as s:
            s.sendall(head("POST", run, {"Content-Length": len(big)}))
            status, message = answer_of(s)
        check(status == 503 and message.get("error", "").startswith("busy"),
              f"upload {i + 5} of 8: busy before its body ({status} {message})")
    on_disk = sum(os.path.getsize(os.path.join(root, name))
                  for root, _, names in os.walk(work) for name in names)
    check(on_disk <= 4 * len(big), f"at most four uploads on disk ({on_disk} bytes)")
    for s in holders:
        s.sendall(big[1 << 20:])
    for i, s in enumerate(holders):
        status, message = answer_of(s)
        s.close()
        rows = len(big) // 21
        check(status == 200 and message.get("summary", "").startswith(f"{rows} records, {rows} valid"),
              f"upload {i + 1} of 8 answered whole ({status} {message.get('summary')})")


cases = [cut_by_length, cut_chunked, past_the_bound, multipart_forms, slow_heads, full_queue,
         endless_head,
         deep_json,
         many_uploads]
try:
    check(normal_query(), "a normal query answered")
    for case in cases:
        before = state()
        started = time.monotonic()
        case()
        check(normal_query(), f"{case.__name__}: a normal query answered right afterwards")
        # Connections the server closes may take a moment to be let go.
        for _ in range(50):
            after = state()
            if after[0] <= before[0] and len(after[1]) <= len(before[1]) + 4:
                break
            time.sleep(0.1)
        check(after[0] <= before[0], f"{case.__name__}: descriptors back ({before[0]}, {after[0]})")
        new = [f for f in after[1] if f not in before[1] and not re.search(
            r"/(answered|notes|report)$", f) and not re.fullmatch(r"issn-serve-\w+/[0-9a-f]{32}", f)]
        check(not new, f"{case.__name__}: no folder or upload left ({new})")
        if MEMORY_CHECK:
            check(after[2] - before[2] < 32 * 1024,
                  f"{case.__name__}: memory back ({before[2]} kB, {after[2]} kB)")
        print(f"{case.__name__}: {time.monotonic() - started:.1f} s; descriptors {before[0]} "
              f"-> {after[0]}, {after[2] - before[2]:+d} kB resident")
finally:
    server.send_signal(signal.SIGTERM)
    try:
        status = server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        server.kill()
        status = None
    check(status == 0, f"SIGTERM stops the server cleanly (exit {status})")
    left = [os.path.join(root, name) for root, names, files in os.walk(work)
            for name in names + files]
    check(not left, f"nothing left in the temporary folder ({left})")
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("issn serve: every hostile case answered, and the server as it was")
