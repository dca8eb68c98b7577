#!/usr/bin/python3
"""issn --csv over records that stress the record reader.

Usage: compare_records.py BUILD_DIR [TIMEOUT_SECONDS]

Times 'issn --quiet check --csv --column 2' (its output to /dev/null) on:
- one record whose first field is quoted and holds 10,000, 100,000 and
  1,000,000 short lines: the reader's cost must grow with the input's size,
  not with its square;
- a file of 2,000,000 records of a title, an ISSN and a publisher, a few
  quoted with commas inside, as catalogue exports are.
Each is run three times, the fastest standing. A run past TIMEOUT_SECONDS
(default 600) is stopped and printed as such. Prints figures only; nothing
here passes or fails.
"""
import os
import random
import subprocess
import sys
import tempfile
import time


def check(body):
    r = sum((8 - i) * int(c) for i, c in enumerate(body)) % 11
    return "0" if r == 0 else "X" if r == 1 else str(11 - r)


def quoted_field(path, lines):
    with open(path, "w") as out:
        out.write("notes,issn\n\"")
        out.write("a note of one line\n" * lines)
        out.write("\",0028-9604\n")


def records(path, count):
    rng = random.Random(2026)
    with open(path, "w") as out:
        out.write("title,issn,publisher\n")
        for i in range(count):
            body = f"{rng.randrange(10_000_000):07d}"
            title = f"Journal of Things {i}" if i % 10 else f"\"Journal, of \"\"Things\"\" {i}\""
            out.write(f"{title},{body[:4]}-{body[4:]}{check(body)},Publisher {i % 97}\n")


def timed(issn, path, timeout):
    best = None
    for _ in range(3):
        start = time.perf_counter()
        try:
            with open(path, "rb") as data, open(os.devnull, "wb") as sink:
                subprocess.run([issn, "--quiet", "check", "--csv", "--column", "2"],
                               stdin=data, stdout=sink, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    issn = os.path.join(sys.argv[1], "bin", "issn")
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 600.0
    with tempfile.TemporaryDirectory() as work:
        cases = []
        for lines in (10_000, 100_000, 1_000_000):
            path = os.path.join(work, f"quoted-{lines}.csv")
            quoted_field(path, lines)
            cases.append((f"one quoted field of {lines:,} lines", path, lines))
        path = os.path.join(work, "records.csv")
        records(path, 2_000_000)
        cases.append(("2,000,000 records", path, 2_000_000))
        for name, path, units in cases:
            seconds = timed(issn, path, timeout)
            size = os.path.getsize(path) / 1e6
            if seconds is None:
                print(f"{name:38} ({size:7.1f} MB): stopped after {timeout:.0f} s")
            else:
                print(f"{name:38} ({size:7.1f} MB): {seconds:8.3f} s, "
                      f"{units / seconds / 1e6:6.2f} M lines or records/s")


if __name__ == "__main__":
    main()
