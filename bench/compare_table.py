#!/usr/bin/python3
"""The register's ISSN-L table at full size: loading it, and answering with it.

Usage: compare_table.py BUILD_DIR [ROWS] [LINES]

Generates a table of ROWS (default 2,400,000) registered ISSNs in the form
the ISSN centre publishes (YYYYMMDD.ISSN-to-ISSN-L.txt: a byte order mark, a
header ISSN<TAB>ISSN-L, CR LF line ends, a blank line after the header, a
space before a tab now and then, a lower-case x, a third column on some
rows; about a third of the serials have a print and an online ISSN under one
ISSN-L) and zips it as issnltables.zip with the ISSN-L-to-ISSN file beside
it. Then prints, best of three runs each:
  - loading the table (the .zip and the .txt): seconds and peak memory, as
    'issn --table T check' of one text, the first time (the table read and
    its index written beside it) and later (the index read);
  - 'issn check' and 'issn check --tsv', with and without the table, and
    'issn --table T link' over LINES (default 2,000,000) lines, half of them
    registered ISSNs: lines per second, and the table's runs against the
    same without one.
Prints figures only; nothing here passes or fails.
"""
import glob
import os
import random
import subprocess
import sys
import tempfile
import time
import zipfile


def check(body):
    r = sum((8 - i) * int(c) for i, c in enumerate(body)) % 11
    return "0" if r == 0 else "X" if r == 1 else str(11 - r)


def issn(body):
    return f"{body[:4]}-{body[4:]}{check(body)}"


def make_table(folder, rows):
    rng = random.Random(20261219)
    bodies = rng.sample(range(10_000_000), rows)
    links = []  # (issn, issn-l)
    i = 0
    while i < len(bodies):
        first = f"{bodies[i]:07d}"
        if rng.random() < 0.34 and i + 1 < len(bodies):
            second = f"{bodies[i + 1]:07d}"
            links.append((issn(first), issn(first)))
            links.append((issn(second), issn(first)))
            i += 2
        else:
            links.append((issn(first), issn(first)))
            i += 1
    to_l = os.path.join(folder, "20261219.ISSN-to-ISSN-L.txt")
    with open(to_l, "w", encoding="utf-8", newline="") as f:
        f.write("\ufeffISSN\tISSN-L\r\n\r\n")
        for n, (a, l) in enumerate(links):
            if a.endswith("X") and n % 3 == 0:
                a = a[:-1] + "x"
            space = " " if n % 97 == 0 else ""
            extra = "\tnote" if n % 1009 == 0 else ""
            f.write(f"{a}{space}\t{l}{extra}\r\n")
    groups = {}
    for a, l in links:
        groups.setdefault(l, []).append(a)
    l_to = os.path.join(folder, "20261219.ISSN-L-to-ISSN.txt")
    with open(l_to, "w", encoding="utf-8", newline="") as f:
        f.write("ISSN-L\tISSN\r\n")
        for l, members in groups.items():
            f.write(l + "\t" + "\t".join(members) + "\r\n")
    archive = os.path.join(folder, "issnltables.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.write(to_l, os.path.basename(to_l))
        z.write(l_to, os.path.basename(l_to))
    return to_l, archive, [a for a, _ in links]


def make_lines(path, registered, count):
    rng = random.Random(7)
    with open(path, "w") as f:
        for n in range(count):
            if n % 2 == 0:
                f.write(rng.choice(registered).upper() + "\n")
            else:
                f.write(issn(f"{rng.randrange(10_000_000):07d}") + "\n")


def timed(command, stdin_path=None, runs=3):
    """Best seconds of runs, and the peak memory (kB) /usr/bin/time gives:
    this process's own children would report its size as theirs."""
    best = None
    for _ in range(runs):
        with open(stdin_path or os.devnull, "rb") as stdin, open(os.devnull, "wb") as null:
            start = time.perf_counter()
            done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdin=stdin,
                                  stdout=null, stderr=subprocess.PIPE)
            seconds = time.perf_counter() - start
        if done.returncode not in (0, 1):
            sys.exit(f"{' '.join(command)} failed: {done.stderr.decode()}")
        kb = int(done.stderr.decode().strip().splitlines()[-1])
        if best is None or seconds < best[0]:
            best = (seconds, kb)
    return best


def main():
    build = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 2_400_000
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 2_000_000
    tool = os.path.join(build, "bin", "issn")
    with tempfile.TemporaryDirectory() as work:
        txt, archive, registered = make_table(work, rows)
        lines = os.path.join(work, "lines.txt")
        make_lines(lines, registered, count)
        print(f"ISSN-L table of {len(registered):,} registered ISSNs "
              f"(.txt {os.path.getsize(txt) / 1e6:.0f} MB, .zip {os.path.getsize(archive) / 1e6:.0f} MB):")
        bare = timed([tool, "--quiet", "check", "0028-9604"])
        print(f"  issn check of one text, no table   {bare[0]:.2f} s  {bare[1]:>9,} kB")
        for name, table in ((".txt", txt), (".zip", archive)):
            for index in glob.glob(table + ".index"):
                os.remove(index)
            seconds, kb = timed([tool, "--quiet", "--table", table, "check", "0028-9604"], runs=1)
            print(f"  reading the {name}, writing its index  {seconds:.2f} s  {kb:>9,} kB peak")
            seconds, kb = timed([tool, "--quiet", "--table", table, "check", "0028-9604"])
            print(f"  reading its index on later runs    {seconds:.2f} s  {kb:>9,} kB peak")
        print(f"{count:,} lines, half of them registered ISSNs, one thread:")
        base, _ = timed([tool, "--quiet", "check"], lines)
        print(f"  issn check                  {base:.2f} s  {count / base:>12,.0f} lines/s")
        base_tsv, _ = timed([tool, "--quiet", "--tsv", "check"], lines)
        print(f"  issn check --tsv            {base_tsv:.2f} s  {count / base_tsv:>12,.0f} lines/s")
        for label, command in (("issn --table check", ["check"]),
                               ("issn --table check --tsv", ["--tsv", "check"]),
                               ("issn --table link", ["link"])):
            seconds, kb = timed([tool, "--quiet", "--table", txt] + command, lines)
            against = base_tsv if "--tsv" in command else base
            print(f"  {label:<26}  {seconds:.2f} s  {count / seconds:>12,.0f} lines/s "
                  f"({seconds / against:.2f}x the time without a table, {kb:,} kB peak)")


if __name__ == "__main__":
    main()
