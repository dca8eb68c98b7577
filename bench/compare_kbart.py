#!/usr/bin/python3
"""issn kbart against issn --tsv-in fix on the same KBART title list.

Usage: compare_kbart.py BUILD_DIR [ROWS]

Makes a title list of ROWS rows (default 1,000,000) in the practice's 25
columns, as a publisher's full list looks: most identifiers valid as
written, one row in twenty with each of an ISSN without its hyphen, a
missing check character, a wrong one and an empty online identifier, a
third of the rows with a last issue date. Then 'issn kbart FILE' and
'issn --tsv-in fix --column print_identifier --column online_identifier'
take turns, five rounds, each one's fastest round standing for it; their
ratio; the peak memory of each, and what the duplicate check holds a row
(kbart's peak less fix's, over the rows) and kbart's on a tenth of the
rows; and the instructions a row of each under callgrind, on that tenth,
when valgrind is there.
Prints figures only; nothing here passes or fails.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

from compare_libraries import timed

COLUMNS = ["publication_title", "print_identifier", "online_identifier",
           "date_first_issue_online", "num_first_vol_online", "num_first_issue_online",
           "date_last_issue_online", "num_last_vol_online", "num_last_issue_online", "title_url",
           "first_author", "title_id", "embargo_info", "coverage_depth", "notes",
           "publisher_name", "publication_type", "date_monograph_published_print",
           "date_monograph_published_online", "monograph_volume", "monograph_edition",
           "first_editor", "parent_publication_title_id", "preceding_publication_title_id",
           "access_type"]


def make_list(path, rows):
    rng = random.Random(20261219)

    def issn():
        body = f"{rng.randrange(10_000_000):07d}"
        r = sum((8 - i) * int(c) for i, c in enumerate(body)) % 11
        check = "0" if r == 0 else "X" if r == 1 else str(11 - r)
        return f"{body[:4]}-{body[4:]}{check}"

    with open(path, "w") as f:
        f.write("\t".join(COLUMNS) + "\n")
        for i in range(rows):
            print_id, online_id = issn(), issn()
            kind = i % 20
            if kind == 3:
                print_id = print_id.replace("-", "")
            elif kind == 7:
                online_id = ""
            elif kind == 11:
                print_id = print_id[:-1]
            elif kind == 13:
                print_id = print_id[:-1] + ("0" if print_id[-1] != "0" else "1")
            year = 1950 + i % 70
            f.write("\t".join([
                f"Journal of Studies {i}", print_id, online_id, f"{year}-01-01", str(i % 40 + 1),
                "1", "" if i % 3 else f"{year + 10}-12-31", "", "",
                f"https://journals.example.org/{i}", "", f"t{i}", "P1Y" if i % 5 == 0 else "",
                "fulltext", "", "Example Press", "serial", "", "", "", "", "", "", "", "P"]) + "\n")


def instructions(command, path):
    """Instructions of one run under callgrind, or None without valgrind."""
    if not shutil.which("valgrind"):
        return None
    with tempfile.TemporaryDirectory() as work, open(path, "rb") as stdin:
        out = os.path.join(work, "callgrind.out")
        result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
                                + command, stdin=stdin, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
    for line in result.stderr.splitlines():
        if "refs:" in line:
            return int(line.split("refs:")[1].replace(",", ""))
    return None


def main():
    build = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    tool = os.path.join(build, "bin", "issn")
    with tempfile.TemporaryDirectory() as work:
        big = os.path.join(work, "Example_Global_AllTitles_2026-12-01.txt")
        small = os.path.join(work, "Example_Global_SomeTitles_2026-12-01.txt")
        make_list(big, rows)
        make_list(small, rows // 10)
        # Standard input for both: --tsv-in reads no file arguments.
        kbart = [tool, "--quiet", "kbart"]
        fix = [tool, "--quiet", "--tsv-in", "fix", "--column", "print_identifier", "--column",
               "online_identifier"]
        best = [float("inf"), float("inf")]
        peak = [0, 0]
        for _ in range(5):
            for i, command in enumerate((kbart, fix)):
                seconds, kb = timed(command, big)
                best[i] = min(best[i], seconds)
                peak[i] = max(peak[i], kb)
        print(f"over a title list of {rows:,} rows, one thread:")
        print(f"  issn kbart                {best[0]:7.2f} s  {rows / best[0]:12,.0f} rows/s"
              f"  peak {peak[0]:,} kB")
        print(f"  issn --tsv-in fix (both)  {best[1]:7.2f} s  {rows / best[1]:12,.0f} rows/s"
              f"  peak {peak[1]:,} kB")
        print(f"  kbart takes {best[0] / best[1]:.2f}x fix's time; the duplicate check holds "
              f"{(peak[0] - peak[1]) * 1024 / rows:.0f} bytes a row at its peak")
        _, small_kb = timed(kbart, small)
        print(f"  peak memory of issn kbart: {small_kb:,} kB for {rows // 10:,} rows, "
              f"{peak[0]:,} kB for {rows:,}")
        counted = [instructions(command, small) for command in (kbart, fix)]
        if all(counted):
            n = rows // 10
            print(f"  instructions a row over {n:,} rows: kbart {counted[0] / n:,.0f}, fix "
                  f"{counted[1] / n:,.0f} ({counted[0] / counted[1]:.2f}x)")


if __name__ == "__main__":
    main()
