#!/usr/bin/python3
"""Our plug-in against two independent ISSN libraries on the same corpus.

Usage: compare_libraries.py BUILD_DIR [LINES]

- isValid per call: the plug-in (Google Benchmark, one thread, through the
  interface) against python-stdnum's issn.is_valid and Apache Commons
  Validator's ISSNValidator.isValid.
- Batch: 'issn check' and 'issn fix' over a generated file of LINES lines
  (default 2,000,000) of valid, fixable and junk ISSNs, against a JVM program
  reading the same file line by line with Commons Validator (isValid for
  check, validate for fix; JVM start included) and a python-stdnum loop doing
  the same job (is_valid per line for check); lines per second and the ratios;
  for fix, least_fix_loop too (the least a program does for fix's answers to
  these lines through the interface, without the tool's pipeline). The
  programs of a command take turns, eleven rounds (the python-stdnum loop,
  a hundred times slower, in the first three), each one's fastest round
  standing for it; beside each ratio of two programs, the median of the
  ratios within a round, which a machine whose speed drifts from round to
  round (a shared virtual machine) leaves nearly untouched where the
  fastest rounds may fall at different moments. Then the peak memory of
  'issn fix' on a file a tenth the size, to show it stays flat.
Prints figures only; nothing here passes or fails.
"""
import filecmp
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time
import timeit

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus.txt")
COMMONS_JAR = "/usr/share/java/commons-validator.jar"

STDNUM_CHECK = r"""
import sys
from stdnum import issn
out = sys.stdout
for line in sys.stdin:
    out.write('valid\n' if issn.is_valid(line.rstrip('\r\n')) else 'invalid\n')
"""

STDNUM_FIX = r"""
import re, sys
from stdnum import issn
drop = re.compile(r'[^0-9Xx]')
out = sys.stdout
for line in sys.stdin:
    s = drop.sub('', line)
    if issn.is_valid(s):
        out.write(issn.format(s) + '\n')
    elif len(s) in (7, 8):
        body = s[:7]
        fixed = body + issn.calc_check_digit(body)
        out.write((issn.format(fixed) if issn.is_valid(fixed) else '') + '\n')
    else:
        out.write('\n')
"""


def corpus():
    with open(CORPUS, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def ours(build):
    bench = os.path.join(build, "bin", "issn_bench")
    with tempfile.NamedTemporaryFile(suffix=".json") as results:
        subprocess.run([bench, "--benchmark_filter=^(yardstick|isValid)/.*threads:1$",
                        "--benchmark_repetitions=5", "--benchmark_min_time=0.3",
                        f"--benchmark_out={results.name}", "--benchmark_out_format=json"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        runs = json.load(results)["benchmarks"]
    figures = {}
    for run in runs:
        if run.get("aggregate_name") == "median":
            figures[run["run_name"].split("/")[0]] = 1e9 / run["items_per_second"]
    return figures


def stdnum_ns(texts):
    from stdnum import issn
    number = 20000
    seconds = min(timeit.repeat(lambda: [issn.is_valid(t) for t in texts], number=number, repeat=5))
    return seconds / number / len(texts) * 1e9


def commons_ns():
    out = subprocess.run(["java", "-cp", COMMONS_JAR, os.path.join(HERE, "CommonsIssnBench.java"), CORPUS],
                         stdout=subprocess.PIPE, check=True).stdout
    return float(out.decode().strip())


def make_file(path, lines):
    rng = random.Random(20261218)

    def check(body):
        r = sum((8 - i) * int(c) for i, c in enumerate(body)) % 11
        return "0" if r == 0 else "X" if r == 1 else str(11 - r)

    with open(path, "w") as f:
        for i in range(lines):
            body = f"{rng.randrange(10_000_000):07d}"
            kind = i % 4
            if kind == 0:
                f.write(f"{body[:4]}-{body[4:]}{check(body)}\n")
            elif kind == 1:
                f.write(f"ISSN {body[:4]}-{body[4:]}\n")
            elif kind == 2:
                f.write(f"{body}{'1' if check(body) == '0' else '0'}\n")
            else:
                f.write(f"no number here, line {i % 1000}\n")


def timed(command, path):
    """Seconds and peak resident kilobytes of one run with path as input."""
    with open(path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdin=stdin, stdout=stdout)
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"{command[0]} failed")
    return seconds, usage.ru_maxrss


def same_answers(path, *commands):
    """Whether the commands write the same output for path."""
    outputs = []
    for command in commands:
        outputs.append(f"{path}.{len(outputs)}")
        with open(path, "rb") as stdin, open(outputs[-1], "wb") as stdout:
            subprocess.run(command, stdin=stdin, stdout=stdout)
    return all(filecmp.cmp(outputs[0], other, shallow=False) for other in outputs[1:])


def in_turns(commands, path, rounds=11, slow_rounds=3):
    """The seconds of every round of each command, the commands taking turns
    round after round, so that a machine's drift touches all of them alike.
    commands is a list of (command, slow): a slow one runs in the first
    slow_rounds rounds only."""
    times = [[] for _ in commands]
    for round_ in range(rounds):
        for i, (command, slow) in enumerate(commands):
            if not slow or round_ < slow_rounds:
                times[i].append(timed(command, path)[0])
    return times


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def ratio_in_rounds(slower, faster):
    """The median over the rounds both ran of slower's time over faster's."""
    return median([s / f for s, f in zip(slower, faster)])


def main():
    build = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 2_000_000
    texts = corpus()

    figures = ours(build)
    yardstick, is_valid = figures["yardstick"], figures["isValid"]
    stdnum = stdnum_ns(texts)
    commons = commons_ns()
    print(f"isValid per call over the corpus ({len(texts)} texts):")
    print(f"  hand-written loop   {yardstick:10.1f} ns")
    print(f"  this plug-in        {is_valid:10.1f} ns  ({is_valid / yardstick:.2f}x the hand-written loop)")
    print(f"  Commons Validator   {commons:10.1f} ns  (plug-in {commons / is_valid:.1f}x faster)")
    print(f"  python-stdnum       {stdnum:10.1f} ns  (plug-in {stdnum / is_valid:.1f}x faster)")

    tool = os.path.join(build, "bin", "issn")
    with tempfile.TemporaryDirectory() as work:
        big, small = os.path.join(work, "big.txt"), os.path.join(work, "small.txt")
        make_file(big, lines)
        make_file(small, lines // 10)
        subprocess.run(["javac", "-d", work, "-cp", COMMONS_JAR, os.path.join(HERE, "CommonsIssnLines.java")],
                       check=True)
        java = ["java", "-cp", f"{work}:{COMMONS_JAR}", "CommonsIssnLines"]
        print(f"over {lines:,} lines, one thread (JVM start included):")
        least = [os.path.join(build, "bin", "least_fix_loop"),
                 os.path.join(build, "plugins", "libissnvalidator.so")]
        with_least = same_answers(big, least, [tool, "--quiet", "fix"])
        for command, stdnum in (("check", STDNUM_CHECK), ("fix", STDNUM_FIX)):
            commands = [([tool, "--quiet", command], False), (java + [command], False),
                        (["/usr/bin/python3", "-c", stdnum], True)]
            if command == "fix" and with_least:
                commands.append((least, False))
            times = in_turns(commands, big)
            tool_times, jvm, python = times[0], times[1], times[2]
            ours_s, jvm_s, python_s = min(tool_times), min(jvm), min(python)
            print(f"  issn {command:5}         {ours_s:8.2f} s  {lines / ours_s:12,.0f} lines/s")
            print(f"  JVM, Commons        {jvm_s:8.2f} s  {lines / jvm_s:12,.0f} lines/s"
                  f"  (issn {jvm_s / ours_s:.1f}x faster; {ratio_in_rounds(jvm, tool_times):.1f}x in a round)")
            print(f"  python-stdnum loop  {python_s:8.2f} s  {lines / python_s:12,.0f} lines/s"
                  f"  (issn {python_s / ours_s:.1f}x faster; {ratio_in_rounds(python, tool_times):.1f}x in a round)")
            if len(times) > 3:
                least_s = min(times[3])
                print(f"  least loop for fix  {least_s:8.2f} s  {lines / least_s:12,.0f} lines/s"
                      f"  (JVM {jvm_s / least_s:.1f}x; issn fix {ours_s / least_s:.2f}x its time,"
                      f" {ratio_in_rounds(tool_times, times[3]):.2f}x in a round)")
            elif command == "fix":
                print("  least_fix_loop's answers differ from issn fix's: not timed")
        _, small_kb = timed([tool, "--quiet", "fix"], small)
        _, big_kb = timed([tool, "--quiet", "fix"], big)
    print(f"  peak memory of issn fix: {small_kb:,} kB for {lines // 10:,} lines, {big_kb:,} kB for {lines:,}")


if __name__ == "__main__":
    main()
