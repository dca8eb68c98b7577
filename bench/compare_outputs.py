#!/usr/bin/python3
"""Two builds' issn, byte for byte, over a catalogue of runs.

Usage: compare_outputs.py [OPTIONS] OLD_BUILD_DIR NEW_BUILD_DIR
       compare_outputs.py [OPTIONS] --save DIR BUILD_DIR
       compare_outputs.py [OPTIONS] --against DIR BUILD_DIR

A build dir holds bin/issn, plugins/ and tool-modules/ as the build tree
lays them out. Every case of the catalogue (output_cases.py beside this file:
every command and mode, on arguments and on files, over tests/fixtures, the
fuzz seeds, /work/shared/findings and inputs made by bench/compare_*.py's
generators; issn serve asked for its page, its API and the files of its
runs) is run by both builds in the same folder, one build after the other,
with the same environment; standard output, standard error, the exit status
and every file a run writes or changes (--fix OUT, --bad BAD, a table's
index) are compared byte for byte; of issn serve, each answer's status,
headers and body too, its address and its runs' random names written
@ADDRESS@, @PORT@ and @ID@. The folder of the runs and the
build dir are written @ROOT@ and @BUILD@ in what is compared, so that the
two builds' paths make no difference. Each difference is printed with the
first bytes that differ; the exit status is 1 when there is one, else 0.

--save DIR keeps one build's outputs in DIR; --against DIR compares a build
with them later (the inputs are made again, byte for byte the same).
"""
import argparse
import collections
import concurrent.futures
import hashlib
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# Often run from a checkout others share: no byte-code caches written into it.
sys.dont_write_bytecode = True

import output_cases  # noqa: E402

# Every input file gets this modification time (2026-12-01 00:00 UTC): a
# table's index records its table's, and must be the same for both builds.
INPUT_MTIME_NS = 1796083200 * 10**9


def environment(folder):
    """The same settings for every run: no table, configuration or cache of
    the user's, one locale, one time zone."""
    env = {
        "PATH": "/usr/bin:/bin",
        "LC_ALL": "C.UTF-8",
        "LANG": "C.UTF-8",
        "TZ": "UTC",
        "HOME": os.path.join(folder, ".home"),
        "XDG_CONFIG_HOME": os.path.join(folder, ".config"),
        "XDG_DATA_HOME": os.path.join(folder, ".data"),
        "XDG_CACHE_HOME": os.path.join(folder, ".cache"),
        "ISSN_L_TABLE": "",
        "TMPDIR": os.path.join(folder, ".tmp"),
    }
    # What a build needs to run at all (Qt 4's libraries, a sanitizer's
    # settings) comes from the caller's environment.
    for name, value in os.environ.items():
        if name == "LD_LIBRARY_PATH" or name.endswith("SAN_OPTIONS"):
            env[name] = value
    return env


def make_folders(folder):
    """The empty folders environment(folder) names."""
    for sub in (".home", ".config", ".data", ".cache", ".tmp"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)


def fill(folder, case):
    """The case's folder holds its inputs and nothing else."""
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    make_folders(folder)
    for relative, source in case.files.items():
        path = os.path.join(folder, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(source, bytes):
            with open(path, "wb") as f:
                f.write(source)
        else:
            shutil.copyfile(source, path)
        os.utime(path, ns=(INPUT_MTIME_NS, INPUT_MTIME_NS))


def snapshot(folder, serving=False):
    """Every file under folder: its path from folder and its bytes' digest;
    serving, without the temporary folder, where issn serve keeps its runs
    under random names."""
    files = {}
    # Qt 4's own cache of the plug-ins it has loaded (their paths and
    # times), which Qt writes, not issn.
    qt_caches = {os.path.join(folder, ".config", "Trolltech.conf")}
    for top, folders, names in os.walk(folder):
        if serving and top == folder and ".tmp" in folders:
            folders.remove(".tmp")
        for name in names:
            path = os.path.join(top, name)
            if os.path.islink(path) or not os.path.isfile(path) or path in qt_caches:
                continue
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return files


def feed(fd, data, chunk):
    """Writes data to the pipe fd, chunk bytes a write, then closes it."""
    try:
        step = chunk or 65536
        for at in range(0, len(data), step):
            os.write(fd, data[at:at + step])
    except (BrokenPipeError, OSError):
        pass
    finally:
        os.close(fd)


def execute(argv, folder, stdin, chunk, timeout):
    """stdout, stderr and the status of one run; the status 'timeout' where
    it ran past timeout seconds (its outputs are then left out)."""
    reading, writing = os.pipe()
    process = subprocess.Popen(argv, cwd=folder, env=environment(folder), stdin=reading,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    os.close(reading)
    writer = threading.Thread(target=feed, args=(writing, stdin or b"", chunk))
    writer.start()
    try:
        out, err = process.communicate(timeout=timeout)
        status = str(process.returncode)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        out, err, status = b"", b"", "timeout"
    writer.join()
    return out, err, status


def serve(argv, folder, requests, timeout, root, build):
    """Runs issn serve (argv), asks it each request (method, path, headers,
    body) and then each file its answers name, and stops it with SIGTERM:
    what to bytes, as run_case gives them. Its address and the random names
    of its runs' files are written @ADDRESS@ and @ID@."""
    written = os.path.join(folder, ".tmp", "serve.stdout")
    with open(written, "wb") as stdout:
        process = subprocess.Popen(argv, cwd=folder, env=environment(folder), stdin=subprocess.DEVNULL,
                                   stdout=stdout, stderr=subprocess.PIPE, start_new_session=True)
    said = []
    address = threading.Event()

    def read_stderr():
        for line in process.stderr:
            said.append(line)
            if b"serving http://" in line:
                address.set()
        address.set()

    reader = threading.Thread(target=read_stderr)
    reader.start()
    address.wait(timeout)
    found = re.search(rb"http://(127\.0\.0\.1:(\d+))/", b"".join(said))
    outputs = {}

    def clean(data):
        data = normalise(data, root, build)
        if found:
            data = data.replace(found.group(1), b"@ADDRESS@")
            data = re.sub(rb"(?<=:)" + found.group(2) + rb"(?![0-9])", b"@PORT@", data)
        return FILE_ID.sub(rb"/api/files/@ID@/", data)

    if found:
        port = int(found.group(2))
        asked = list(requests)
        for number, (method, path, headers, body) in enumerate(asked, 1):
            try:
                status, answer_headers, answer = ask(port, method, path, headers, body, timeout)
            except OSError as error:
                status, answer_headers, answer = "no answer", [], str(error).encode()
            lines = [f"{status}".encode()] + [f"{k}: {v}".encode() for k, v in answer_headers]
            what = f"request {number} {method} " + clean(path.encode())[:60].decode()
            outputs[what + " head"] = clean(b"\n".join(lines))
            outputs[what + " body"] = clean(answer)
            # The files an answer names, in the order it names them.
            for file_path in dict.fromkeys(FILE_PATH.findall(answer)):
                if len(asked) < 64:
                    asked.append(("GET", file_path.decode(), {}, None))
    else:
        outputs["no address"] = b"issn serve said no address"
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout)
        status = str(process.returncode)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        status = "timeout"
    reader.join()
    with open(written, "rb") as f:
        outputs["stdout"] = clean(f.read())
    outputs["stderr"] = clean(b"".join(said))
    outputs["status"] = status.encode()
    return outputs


FILE_ID = re.compile(rb"/api/files/[0-9a-f]{32}/")
FILE_PATH = re.compile(rb"/api/files/[0-9a-f]{32}/[a-z]+")


def ask(port, method, path, headers, body, timeout):
    """Status, headers (in order) and body of one request, with exactly
    these headers (a Host of the server's own address unless they name one)."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        headers = dict(headers)
        headers.setdefault("Host", f"127.0.0.1:{port}")
        if body is not None:
            headers["Content-Length"] = str(len(body))
        for name, value in headers.items():
            connection.putheader(name, value)
        connection.endheaders(body)
        answer = connection.getresponse()
        return answer.status, answer.getheaders(), answer.read()
    finally:
        connection.close()


def normalise(data, root, build):
    """The paths that differ from one run to another, as names."""
    data = data.replace(os.fsencode(build), b"@BUILD@")
    return data.replace(os.fsencode(root), b"@ROOT@")


def run_case(case, build, root, timeout):
    """The case's outputs under one build: an ordered dict of what (step
    number and stdout, stderr, status or a file's name) to bytes."""
    folder = os.path.join(root, "cases", case.id)
    fill(folder, case)
    serving = any(step.requests is not None for step in case.steps)
    before = snapshot(folder, serving)
    outputs = {}
    for number, step in enumerate(case.steps, 1):
        if step.damage is not None:
            path = os.path.join(folder, step.damage)
            if os.path.exists(path):
                with open(path, "r+b") as f:
                    f.seek(step.offset)
                    byte = f.read(1)
                    f.seek(step.offset)
                    f.write(bytes([(byte[0] if byte else 0) ^ 0x55]))
            before = snapshot(folder, serving)
            continue
        argv = [os.path.join(build, "bin", "issn")] + [
            a.replace("@BUILD@", build) for a in step.argv]
        if step.requests is not None:
            for what, data in serve(argv, folder, step.requests, timeout, root, build).items():
                outputs[f"{number} {what}"] = data
            continue
        stdin = step.stdin
        if isinstance(stdin, str):
            with open(os.path.join(folder, stdin), "rb") as f:
                stdin = f.read()
        out, err, status = execute(argv, folder, stdin, step.chunk, timeout)
        outputs[f"{number} stdout"] = normalise(out, root, build)
        outputs[f"{number} stderr"] = normalise(err, root, build)
        outputs[f"{number} status"] = status.encode()
        after = snapshot(folder, serving)
        for name in sorted(set(before) | set(after)):
            if before.get(name) == after.get(name):
                continue
            path = os.path.join(folder, name)
            if name in after:
                with open(path, "rb") as f:
                    outputs[f"{number} file {name}"] = normalise(f.read(), root, build)
            else:
                outputs[f"{number} file {name}"] = b"(removed)"
        before = after
    shutil.rmtree(folder)
    return outputs


def first_difference(old, new):
    """The offset of the first byte that differs."""
    limit = min(len(old), len(new))
    low, high = 0, limit
    # Halving on slices: fast on the 42 MB of an index.
    while high - low > 4096:
        middle = (low + high) // 2
        if old[low:middle] == new[low:middle]:
            low = middle
        else:
            high = middle
    for at in range(low, high):
        if old[at] != new[at]:
            return at
    return limit


def describe(case, what, old, new, names):
    if old is None or new is None:
        only = names[0] if new is None else names[1]
        return f"{case.id}: {what} only in {only}"
    at = first_difference(old, new)
    start = max(0, at - 40)
    return (f"{case.id}: {what} differs at byte {at:,} ({names[0]} {len(old):,} bytes,"
            f" {names[1]} {len(new):,})\n"
            f"    {names[0]}: {old[start:at + 80]!r}\n"
            f"    {names[1]}: {new[start:at + 80]!r}")


def differences(case, old, new, names):
    found = []
    for what in list(old) + [w for w in new if w not in old]:
        a, b = old.get(what), new.get(what)
        if a != b:
            found.append(describe(case, what, a, b, names))
    return found


def command_line(case, width=None):
    line = " | ".join(" ".join(step.argv) for step in case.steps if step.damage is None)
    return line if width is None or len(line) <= width else line[:width] + " ..."


class Store:
    """Saved outputs: manifest.json (case to what to digest) and blobs/."""

    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.manifest = {}
        path = os.path.join(folder, "manifest.json")
        if os.path.exists(path):
            with open(path) as f:
                self.manifest = json.load(f)

    def put(self, case, outputs):
        record = {}
        for what, data in outputs.items():
            digest = hashlib.sha256(data).hexdigest()
            blob = os.path.join(self.folder, "blobs", digest)
            if not os.path.exists(blob):
                with open(blob + f".{threading.get_ident()}", "wb") as f:
                    f.write(data)
                os.replace(blob + f".{threading.get_ident()}", blob)
            record[what] = digest
        with self.lock:
            self.manifest[case.id] = {"inputs": case.digest(), "outputs": record}

    def get(self, case):
        entry = self.manifest.get(case.id)
        if entry is None:
            return None, None
        outputs = {}
        for what, digest in entry["outputs"].items():
            with open(os.path.join(self.folder, "blobs", digest), "rb") as f:
                outputs[what] = f.read()
        return entry["inputs"], outputs

    def write(self):
        with open(os.path.join(self.folder, "manifest.json"), "w") as f:
            json.dump(self.manifest, f, indent=0, sort_keys=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs="+", metavar="BUILD_DIR")
    parser.add_argument("--save", metavar="DIR", help="keep BUILD_DIR's outputs in DIR")
    parser.add_argument("--against", metavar="DIR", help="compare BUILD_DIR with DIR's outputs")
    parser.add_argument("-j", "--jobs", type=int, default=4, help="cases run at a time (4)")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds a run may take before it is stopped (60)")
    parser.add_argument("--only", metavar="TEXT", action="append",
                        help="only the cases whose name holds TEXT (may be given again)")
    parser.add_argument("--list", action="store_true", help="list the cases and stop")
    parser.add_argument("--show", action="store_true",
                        help="print the first build's outputs of the cases (with --only) and stop")
    parser.add_argument("--keep", action="store_true", help="keep the folder of the runs")
    args = parser.parse_args()
    one = args.save or args.against
    if args.save and args.against:
        parser.error("--save and --against: one of them")
    if len(args.builds) != (1 if one or args.show or args.list else 2):
        parser.error("two build dirs, or one with --save, --against, --show or --list")
    builds = [os.path.realpath(b) for b in args.builds]
    for build in builds:
        if not os.access(os.path.join(build, "bin", "issn"), os.X_OK):
            parser.error(f"{build}/bin/issn is not there")

    root = os.path.realpath(tempfile.mkdtemp(prefix="issn-compare-"))
    started = time.monotonic()
    try:
        cases = output_cases.cases(os.path.join(root, "inputs"), args.only, builds)
        if args.list:
            for case in cases:
                print(f"{case.id}\t{command_line(case)}")
            return 0
        if args.show:
            for case in cases:
                print(f"=== {case.id}: issn {command_line(case, 300)}")
                for what, data in run_case(case, builds[0], root, args.timeout).items():
                    print(f"--- {what} ({len(data):,} bytes)")
                    sys.stdout.flush()
                    sys.stdout.buffer.write(data[:4000])
                    if len(data) > 4000:
                        sys.stdout.buffer.write(f"\n... ({len(data) - 4000:,} bytes more)\n".encode())
                    elif data and not data.endswith(b"\n"):
                        sys.stdout.buffer.write(b"\n")
                    sys.stdout.buffer.flush()
            return 0
        ids = [case.id for case in cases]
        twice = sorted(i for i, n in collections.Counter(ids).items() if n > 1)
        assert not twice, f"two cases of one name: {twice}"
        print(f"{len(cases):,} cases, {sum(len(c.steps) for c in cases):,} runs a build; "
              f"inputs made in {time.monotonic() - started:.0f} s", file=sys.stderr)
        store = None
        if one:
            os.makedirs(os.path.join(one, "blobs"), exist_ok=True)
            store = Store(one)
        names = ("old", "new") if not one else (f"saved ({one})", "this build")

        def work(case):
            if args.save:
                store.put(case, run_case(case, builds[0], root, args.timeout))
                return []
            if args.against:
                inputs, old = store.get(case)
                if old is None:
                    return [f"note: {case.id}: not among the saved cases"]
                if inputs != case.digest():
                    return [f"{case.id}: its inputs are not those of the saved run"]
                new = run_case(case, builds[0], root, args.timeout)
            else:
                old = run_case(case, builds[0], root, args.timeout)
                new = run_case(case, builds[1], root, args.timeout)
            found = differences(case, old, new, names)
            if found:
                found.insert(0, f"--- {case.id}: issn {command_line(case, 300)}")
            for outputs, name in ((old, names[0]), (new, names[1])):
                for what, data in outputs.items():
                    if what.endswith("status") and data == b"timeout":
                        found.append(f"note: {case.id}: {what}: {name} ran past {args.timeout:.0f} s")
            return found

        different = 0
        notes = 0
        done = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for found in pool.map(work, cases):
                done += 1
                if found:
                    for line in found:
                        print(line)
                    notes += sum(1 for line in found if line.startswith("note: "))
                    different += any(not line.startswith("note: ") for line in found)
                if done % 500 == 0:
                    print(f"{done:,} of {len(cases):,} cases", file=sys.stderr)
        if args.save:
            store.write()
            print(f"{len(cases):,} cases saved in {one} ({time.monotonic() - started:.0f} s)")
            return 0
        print(f"{len(cases):,} cases compared in {time.monotonic() - started:.0f} s: "
              f"{different:,} with a difference" + (f", {notes:,} notes" if notes else ""))
        return 1 if different else 0
    finally:
        if args.keep:
            print(f"runs kept in {root}", file=sys.stderr)
        else:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
