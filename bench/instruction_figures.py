#!/usr/bin/python3
"""Instructions a unit of work of issn's commands, counted by callgrind.

Usage: instruction_figures.py [--against FIGURES] [--no-calls] [-j N] BUILD_DIR

Each workload runs under 'valgrind --tool=callgrind' twice: on its input and
on the same input without its units (an empty file of lines, a header only,
a collection of no records); the difference of the two "Collected" totals
over the units is the figure, so that the program's start (loading Qt, the
plug-in, a table's index) is left out. The inputs are made by bench's
generators with their fixed seeds, so that two builds count over the same
bytes:
  - issn fix --file, issn check --file: 200,000 lines of
    compare_libraries.py's make_file (per line);
  - issn --csv fix --column issn, issn --tsv-in check --column issn:
    200,000 records of compare_records.py's records, the second as TSV
    (per record);
  - issn kbart, issn kbart --fix OUT: 100,000 rows of compare_kbart.py's
    make_list (per row);
  - issn marc, issn marc --fix OUT: 20,000 records of compare_marc.py's
    make_marcxml, as MARCXML and as ISO 2709 (per record);
  - issn --table T link: 200,000 lines of compare_table.py's make_lines over
    its make_table of 400,000 rows, the table's index written before
    (per line);
then bench/instructions_per_call.sh's instructions a call of each plug-in
operation (--no-calls leaves them out). With --against FIGURES (this
program's earlier output), each figure beside the earlier one and the
change. Callgrind's counts are the same from run to run on the same bytes,
unlike times on a shared machine. Prints figures only; nothing here passes
or fails.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# Often run from a checkout others share: no byte-code caches written into it.
sys.dont_write_bytecode = True

import compare_kbart  # noqa: E402
import compare_libraries  # noqa: E402
import compare_marc  # noqa: E402
import compare_records  # noqa: E402
import compare_table  # noqa: E402
from compare_outputs import environment, make_folders  # noqa: E402
from output_cases import to_tsv  # noqa: E402

LINES = 200_000
RECORDS = 200_000
ROWS = 100_000
MARC_RECORDS = 20_000
TABLE_ROWS = 400_000
ROW = re.compile(r"^  (\S.*?)\s{2,}([\d,]+\.\d)\s+([\d,]+)\s+([\d,]+)")


def collected(argv, stdin_path, folder):
    """callgrind's Collected total of one run of argv in folder."""
    with open(stdin_path or os.devnull, "rb") as stdin:
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                              cwd=folder, env=environment(folder), stdin=stdin,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    found = re.findall(rb"Collected : (\d+)", done.stderr)
    if not found:
        sys.exit(f"no count from valgrind for {' '.join(argv)}:\n{done.stderr.decode(errors='replace')}")
    return int(found[-1])


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def head_lines(path, count):
    """The first count lines of the file at path."""
    with open(path, "rb") as f:
        return b"".join(f.readline() for _ in range(count))


def make_inputs(work):
    """The workloads: (name, argv, input, empty input, units). An input is
    a file's path; argv names 'INPUT' where the file goes (else the file is
    standard input)."""
    lines = os.path.join(work, "lines.txt")
    compare_libraries.make_file(lines, LINES)
    no_lines = write(os.path.join(work, "no-lines.txt"), b"")

    records = os.path.join(work, "records.csv")
    compare_records.records(records, RECORDS)
    with open(records, "rb") as f:
        tsv = write(os.path.join(work, "records.tsv"), to_tsv(f.read()))
    no_records = write(os.path.join(work, "no-records.csv"), head_lines(records, 1))
    no_tsv = write(os.path.join(work, "no-records.tsv"), head_lines(tsv, 1))

    kbart = os.path.join(work, "Example_Global_AllTitles_2026-12-01.txt")
    compare_kbart.make_list(kbart, ROWS)
    no_rows = write(os.path.join(work, "Example_Global_NoTitles_2026-12-01.txt"), head_lines(kbart, 1))

    xml = os.path.join(work, "serials.xml")
    compare_marc.make_marcxml(xml, MARC_RECORDS)
    mrc = os.path.join(work, "serials.mrc")
    with open(mrc, "wb") as out:
        subprocess.run(["yaz-marcdump", "-i", "marcxml", "-o", "marc", xml], stdout=out, check=True)
    no_xml = os.path.join(work, "none.xml")
    compare_marc.make_marcxml(no_xml, 0)
    # An ISO 2709 file of no record holds no MARC at all, which the tool
    # answers as an error: the one record of a file of one stands for the
    # start instead, and the units are one fewer.
    one_mrc = os.path.join(work, "one.mrc")
    one_xml = os.path.join(work, "one.xml")
    compare_marc.make_marcxml(one_xml, 1)
    with open(one_mrc, "wb") as out:
        subprocess.run(["yaz-marcdump", "-i", "marcxml", "-o", "marc", one_xml], stdout=out, check=True)

    folder = os.path.join(work, "register")
    os.mkdir(folder)
    table, _, registered = compare_table.make_table(folder, TABLE_ROWS)
    to_link = os.path.join(work, "to-link.txt")
    compare_table.make_lines(to_link, registered, LINES)

    return [
        ("issn fix --file (a line)", ["fix", "--file", "INPUT"], lines, no_lines, LINES),
        ("issn check --file (a line)", ["check", "--file", "INPUT"], lines, no_lines, LINES),
        ("issn --csv fix --column issn (a record)", ["--csv", "fix", "--column", "issn", "INPUT"],
         records, no_records, RECORDS),
        ("issn --tsv-in check --column issn (a record)",
         ["--tsv-in", "check", "--column", "issn", "INPUT"], tsv, no_tsv, RECORDS),
        ("issn kbart (a row)", ["kbart", "INPUT"], kbart, no_rows, ROWS),
        ("issn kbart --fix OUT (a row)", ["kbart", "--fix", "mended.txt", "INPUT"], kbart, no_rows, ROWS),
        ("issn marc, MARCXML (a record)", ["marc", "INPUT"], xml, no_xml, MARC_RECORDS),
        ("issn marc --fix OUT, MARCXML (a record)", ["marc", "--fix", "mended.xml", "INPUT"], xml, no_xml,
         MARC_RECORDS),
        ("issn marc, ISO 2709 (a record)", ["marc", "INPUT"], mrc, one_mrc, MARC_RECORDS - 1),
        ("issn marc --fix OUT, ISO 2709 (a record)", ["marc", "--fix", "mended.mrc", "INPUT"], mrc,
         one_mrc, MARC_RECORDS - 1),
        ("issn --table T link (a line)", ["--table", table, "link"], to_link, no_lines, LINES),
    ], table


def count(build, workload, work):
    name, argv, full, empty, units = workload
    tool = os.path.join(build, "bin", "issn")
    totals = []
    for path in (full, empty):
        folder = tempfile.mkdtemp(dir=work, prefix="run-")
        make_folders(folder)
        if "INPUT" in argv:
            totals.append(collected([tool] + [path if a == "INPUT" else a for a in argv], None, folder))
        else:
            totals.append(collected([tool] + argv, path, folder))
        shutil.rmtree(folder)
    return name, (totals[0] - totals[1]) / units, units, totals[1]


def per_call(build):
    """instructions_per_call.sh's table, or None where it cannot run."""
    script = os.path.join(HERE, "instructions_per_call.sh")
    if not os.access(os.path.join(build, "bin", "limit_bench"), os.X_OK):
        return None
    done = subprocess.run(["bash", script, build], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.stdout.decode() if done.returncode == 0 else None


def earlier(path):
    """An earlier output's figures: a workload's name, or an operation and
    its texts, to its figure."""
    figures = {}
    calls = False
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("instructions a call"):
                calls = True
            match = ROW.match(line)
            if match and not calls:
                figures[match.group(1)] = float(match.group(2).replace(",", ""))
            words = line.split()
            if calls and len(words) >= 3 and words[2].isdigit():
                figures[(words[0], words[1])] = float(words[2])
    return figures


def change(figure, was):
    """The change from was to figure, marked where it is past 2%."""
    percent = 100 * (figure / was - 1) if was else 0.0
    return f"{percent:+7.2f}%" + ("  past 2%" if abs(percent) > 2 else "")


def with_calls_before(calls, before):
    """instructions_per_call.sh's table, the plug-in's earlier figure and
    the change after each row."""
    lines = []
    for line in calls.splitlines():
        words = line.split()
        key = tuple(words[:2])
        if len(words) >= 3 and words[2].isdigit() and key in before:
            was = before[key]
            line += f" {was:>9,.0f} {change(int(words[2]), was)}"
        elif words[:1] == ["operation"] and before:
            line += "    before   change"
        lines.append(line)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", metavar="BUILD_DIR")
    parser.add_argument("--against", metavar="FIGURES", help="an earlier output of this program")
    parser.add_argument("--no-calls", action="store_true", help="leave out instructions_per_call.sh")
    parser.add_argument("-j", "--jobs", type=int, default=4, help="valgrind runs at a time (4)")
    args = parser.parse_args()
    build = os.path.realpath(args.build)
    if not shutil.which("valgrind"):
        sys.exit("valgrind is not there")
    before = earlier(args.against) if args.against else {}
    work = tempfile.mkdtemp(prefix="issn-figures-")
    try:
        workloads, table = make_inputs(work)
        # The table's index, written once, read by both runs of link.
        folder = tempfile.mkdtemp(dir=work)
        make_folders(folder)
        subprocess.run([os.path.join(build, "bin", "issn"), "--quiet", "--table", table, "check",
                        "0028-9604"], cwd=folder, env=environment(folder), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            rows = list(pool.map(lambda w: count(build, w, work), workloads))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"instructions a unit of work (callgrind), {build}")
    print(f"  {'workload':<46}{'a unit':>12} {'units':>9} {'start-up':>14}"
          + ("     before   change" if before else ""))
    for name, figure, units, startup in rows:
        line = f"  {name:<46}{figure:>12,.1f} {units:>9,} {startup:>14,}"
        if name in before:
            line += f" {before[name]:>10,.1f} {change(figure, before[name])}"
        print(line)
    if not args.no_calls:
        calls = per_call(build)
        if calls:
            calls = with_calls_before(calls, before)
            print("instructions a call of the plug-in's operations (bench/instructions_per_call.sh):")
            print("".join("  " + line + "\n" for line in calls.splitlines()), end="")


if __name__ == "__main__":
    main()
