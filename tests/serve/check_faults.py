"""issn serve where a fault answers as if all were well: --ocr reaching the
runs of whole files, the number of runs at a time, old runs' files removed,
the manifest's addresses whatever Host a request names, and a reconciliation
query's limit that is no number. On loopback; every request bounded.

Usage: check_faults.py ISSN_PROGRAM"""
import json
import re
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

import serving

TOOL = sys.argv[1]
failures = []
checked = []


def check(condition, what):
    checked.append(what)
    if not condition:
        failures.append(what)
        print("FAIL:", what)


work = tempfile.mkdtemp(prefix="issn-serve-faults-")
server, base = serving.start(TOOL, "--ocr", temporary=work)
port = int(base.rsplit(":", 1)[1])
own = f"127.0.0.1:{port}"


def ask(method, path, body=None, headers=None):
    """Status and body of one request, with these headers (Host among them)."""
    status, _, body = serving.ask(port, method, path, body, headers)
    return status, body


def status_of(s):
    """The status of the answer read from socket s, and its JSON body."""
    data = b""
    while b"\r\n\r\n" not in data:
        got = s.recv(65536)
        if not got:
            break
        data += got
    head, _, body = data.partition(b"\r\n\r\n")
    found = re.search(rb"Content-Length: *(\d+)", head, re.I)
    length = int(found.group(1)) if found else 0
    while len(body) < length:
        got = s.recv(65536)
        if not got:
            break
        body += got
    status = int(head.split(b" ", 2)[1]) if head.startswith(b"HTTP/") else 0
    try:
        return status, json.loads(body)
    except ValueError:
        return status, {}


csv = b"title,issn\r\nNature,0O28-9604\r\nLancet,0l40-6736\r\n"
run = "/api/run?command=fix&format=csv&column=issn"

try:
    # --ocr given to issn serve is given to each run: the answers are the
    # command line's with --ocr, not without it.
    with tempfile.NamedTemporaryFile(suffix=".csv") as upload:
        upload.write(csv)
        upload.flush()
        expected = subprocess.run([TOOL, "--ocr", "--csv", "--column", "issn", "fix", upload.name],
                                  capture_output=True, timeout=60).stdout
    status, body = ask("POST", run, csv)
    answer = json.loads(body) if status == 200 else {}
    got = ask("GET", answer["files"]["answered"])[1] if "files" in answer else b""
    check(b",0028-9604,misread" in expected, "the command line reads a misread 0 with --ocr")
    check(status == 200 and got == expected,
          f"/api/run with serve --ocr: the command line's --ocr answers ({got!r})")

    # Six uploads at once, each holding its place while its body comes: as
    # many as the server runs at a time are taken, the others hear 503 at
    # once; once the first are done, a new one is taken.
    limit = 4
    sockets = []
    statuses = []
    for _ in range(6):
        s = socket.create_connection(("127.0.0.1", port), timeout=30)
        s.sendall(f"POST {run} HTTP/1.1\r\nHost: {own}\r\nContent-Type: text/csv\r\n"
                  f"Content-Length: {len(csv)}\r\n\r\n".encode() + csv[:10])
        sockets.append(s)
        time.sleep(0.2)  # each head read before the next comes
    for s in sockets[limit:]:
        status, message = status_of(s)
        statuses.append(status)
        check(status == 503 and message.get("error", "").startswith("busy"),
              f"an upload past {limit} at a time: 503 busy ({status} {message})")
    for s in sockets[:limit]:
        s.sendall(csv[10:])
        status, _ = status_of(s)
        statuses.append(status)
        check(status == 200, f"an upload among the first {limit}: answered ({status})")
    for s in sockets:
        s.close()
    check(sorted(statuses) == [200] * limit + [503] * (6 - limit),
          f"six uploads at once: {limit} answered, {6 - limit} busy ({statuses})")
    status, _ = ask("POST", run, csv)
    check(status == 200, f"an upload after them: answered ({status})")

    # The files of the 16 runs before are kept, and those of older ones
    # removed, on the disk too.
    first = json.loads(ask("POST", run, csv)[1])["files"]["answered"]
    folder = first.split("/")[3]
    later = [json.loads(ask("POST", run, csv)[1])["files"]["answered"] for _ in range(16)]
    status, _ = ask("GET", first)
    check(status == 404, f"a run 17 runs old: its files removed ({status})")
    check(not any(folder in line for line in
                  subprocess.run(["find", work], capture_output=True, text=True).stdout.split()),
          "a run 17 runs old: its folder gone from the disk")
    status, _ = ask("GET", later[0])
    check(status == 200, f"a run 16 runs old: its files kept ({status})")

    # The manifest's addresses are the server's own: by the name of it the
    # request used where that is one (localhost, [::1]), else its address;
    # another name or port is never echoed.
    ours = (own, f"localhost:{port}", f"[::1]:{port}")
    for host in ours + (f"evil.example:{port}", f"127.0.0.1:{port}\"><script>", "127.0.0.1:1"):
        status, body = ask("GET", "/reconcile", headers={"Host": host})
        text = body.decode("utf-8", "replace")
        urls = re.findall(r'"(?:url|service_url)":"([^"]*)"', text)
        expected = "http://" + host if host in ours else base
        check(status == 403 or (status == 200 and urls
                                and all(u.startswith(expected + "/") or u == expected
                                        for u in urls)),
              f"the manifest by Host {host}: the server's own addresses ({status} {urls})")
        check("evil" not in text and "script" not in text, f"Host {host} not echoed")

    # A limit that is no whole number is the client's fault: 400, and the
    # server answers on.
    for limit_value in ("x", "1.5", "null", "[]", "{}", "1e400", "-1e400", "true",
                        "99999999999999999999999"):
        queries = '{"q0":{"query":"0028-9604","limit":' + (
            json.dumps(limit_value) if limit_value == "x" else limit_value) + "}}"
        form = urllib.parse.urlencode({"queries": queries}).encode()
        status, body = ask("POST", "/reconcile", form,
                           {"Content-Type": "application/x-www-form-urlencoded"})
        check(status in (200, 400), f"a limit of {limit_value}: 200 or 400, never 500 ({status})")
        if status == 400:
            check("error" in json.loads(body), f"a limit of {limit_value}: said why")
    status, _ = ask("GET", "/reconcile")
    check(status == 200, f"the server answers after them ({status})")
    check(server.poll() is None, "the server still runs")
finally:
    server.terminate()
    try:
        server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        server.kill()
    subprocess.run(["rm", "-rf", work])

print(f"{len(checked) - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
