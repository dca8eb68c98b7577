#!/usr/bin/python3
"""The plug-in's check characters against two independent ISSN libraries,
python-stdnum and Apache Commons Validator, on plain ASCII input.

Usage: agree_check_digits.py ISSN_TOOL COMMONS_JAVA_SOURCE

Bodies: every body whose check character is X or 0 among a sweep, plus random
ones. For each, the plug-in (through the issn tool) completes the body; both
libraries must compute the same check character and accept the result, and
must reject it with any other check character.
"""
import os
import random
import shutil
import subprocess
import sys

# CTest reads this exit status as "skipped" (SKIP_RETURN_CODE).
SKIPPED = 77
COMMONS_CLASSPATH = "/usr/share/java/commons-validator.jar"


def skip(what, package):
    print(f"skipped: {what} is missing (Debian package {package})")
    sys.exit(SKIPPED)


try:
    from stdnum import issn as stdnum_issn
except ImportError:
    skip("python-stdnum", "python3-stdnum")


def run(command, lines):
    data = "".join(line + "\n" for line in lines).encode()
    result = subprocess.run(command, input=data, stdout=subprocess.PIPE, check=False)
    if result.returncode not in (0, 1):
        sys.exit(f"{command[0]} failed with status {result.returncode}")
    return result.stdout.decode().split("\n")[:-1]


def main():
    tool, java_source = sys.argv[1], sys.argv[2]
    if not shutil.which("java"):
        skip("a Java runtime", "openjdk-17-jdk-headless")
    if not os.path.exists(COMMONS_CLASSPATH):
        skip("Apache Commons Validator", "libcommons-validator-java")
    rng = random.Random(20261218)
    bodies = [f"{n:07d}" for n in range(0, 10_000_000, 997)]
    bodies += [f"{rng.randrange(10_000_000):07d}" for _ in range(100_000)]
    bodies += ["0000000", "9999999", "1050124", "2434561", "4351238", "0028960"]

    # Written with their hyphen, the bodies are ISSNs without their check
    # character, not numbers that may have lost a leading zero.
    ours = run([tool, "--quiet", "fix"], [f"{b[:4]}-{b[4:]}" for b in bodies])
    if len(ours) != len(bodies):
        sys.exit(f"issn printed {len(ours)} lines for {len(bodies)} bodies")
    # Fillers (0000-000, 9999-999) get no answer from fix: the ISSN stdnum
    # makes of them is asked of check instead.
    fillers = [i for i, issn in enumerate(ours) if not issn]
    filled = [f"{bodies[i][:4]}-{bodies[i][4:]}{stdnum_issn.calc_check_digit(bodies[i])}"
              for i in fillers]
    for i, verdict in zip(fillers, run([tool, "--quiet", "check"], filled)):
        ours[i] = filled[fillers.index(i)] if verdict == "valid" else f"(check: {verdict})"

    failures = []
    wrong = []
    for body, issn in zip(bodies, ours):
        theirs = stdnum_issn.calc_check_digit(body)
        if issn != f"{body[:4]}-{body[4:]}{theirs}":
            failures.append(f"stdnum: body {body}: plug-in {issn!r}, stdnum check {theirs}")
        if not stdnum_issn.is_valid(issn):
            failures.append(f"stdnum rejects the plug-in's {issn}")
        other = "0" if issn[-1] != "0" else "1"
        wrong.append(issn[:-1] + other)
        if stdnum_issn.is_valid(wrong[-1]):
            failures.append(f"stdnum accepts {wrong[-1]}")

    # Commons Validator refuses any code whose weighted sum is zero, so it
    # rejects 0000-0000, which the mod 11 rule (and stdnum) accept.
    asked = [issn for issn in ours if issn != "0000-0000"]
    expected = ["true"] * len(asked)
    asked += wrong
    expected += ["false"] * len(wrong)
    verdicts = run(["java", "-cp", COMMONS_CLASSPATH, java_source], asked)
    for issn, verdict, want in zip(asked, verdicts, expected):
        if verdict != want:
            failures.append(f"Commons Validator says {verdict} for {issn}")
    if len(verdicts) != len(asked):
        failures.append("Commons Validator answered a different number of lines")

    for failure in failures[:20]:
        print(failure)
    checked = len(bodies)
    print(f"{checked} bodies: {checked - len(failures)} agree, {len(failures)} disagree")
    print(f"{checked} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
