"""The runs compare_outputs.py makes of each build's issn.

cases(inputs, only) makes the generated inputs in the folder inputs (fixed
seeds: the same bytes every time) and returns the catalogue: every command
and mode on arguments and on files of lines (LF, CR, CR LF, UTF-16 with and
without a byte order mark, odd-length), CSV and TSV records, KBART title
lists, MARC records (ISO 2709, MARCXML, MARC-8) and the register's table
(.txt and .zip, with their index); over tests/fixtures, the fuzz seeds (each
read as its fuzz target reads it: the leading bytes that choose a target's
settings choose the same options here), /work/shared/findings and inputs
made by bench/compare_*.py's generators; and issn serve, asked for its page,
its API and the files of its runs. A case runs in a folder of its own,
holding its inputs; its arguments name them relative to it.
"""
import csv
import glob
import hashlib
import io
import json
import os
import subprocess
import zipfile

import compare_kbart
import compare_libraries
import compare_marc
import compare_records
import compare_table

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
FIXTURES = os.path.join(SOURCE, "tests", "fixtures")
FUZZ = os.path.join(SOURCE, "fuzz")
SHARED_FINDINGS = "/work/shared/findings"

LINE_COMMANDS = ["check", "fix", "may", "strip", "ean", "from-ean", "explain", "find", "link"]
ALL_COMMANDS = LINE_COMMANDS + ["marc", "kbart", "serve", "info", "help"]

TEXTS = [
    "0028-9604", "0028-9605", "0028-960", "ISSN 0028-960", "1406736", "0l40-6736", "0O28-96O4",
    "2434-561x", "2434561X", "9770028960006", "9770028960006 05", "14764687.0", "1.4764687E+07",
    "https://portal.issn.org/resource/ISSN/0028-9604", "0000-0000", "1234-5678", "1234-567",
    "1911-2017", "1911-2025", "ISSN 0028-9604 (print), 2163-0275 (online)", "Vol. 12 0028-9604",
    "pp. 1234-5678", "(1998-2003)", "published 1998-2003", "OCLC 00289604", "PMID: 00289604",
    "LCCN sn 78004456", "978-0-0028-9604-1", "tel 0211-2345-678", "", "   ", "0028\u20109604",
    "\u0660\u0660\u0662\u0668-\u0669\u0666\u0660\u0664", "\uff10\uff10\uff12\uff18\uff0d\uff19\uff16\uff10\uff14",
    "0028 9604", "0028\u00a09604", "0028-9604 ;", "0028-9604 (Imprim\u00e9)", "eISSN: 1476-4687",
    "ISSN-L 0028-0836", "0028-0836", "1476-4687", "0140-6736", "0140-6735", "0028-0863",
    "0028-0837", "x", "12345678901234567890", "977002896000", "0028\t9604", "back\\slash 0028-9604",
    "0028-960; 1476-4687", "2163-0275", "0040-781", "ISSN 0028-9604\u00ad", "0028\u22129604",
    "p-ISSN 0028-9604", "electronic 1476-4687", "=HYPERLINK(\"0028-9604\")", "1406-7366",
]

# The leading byte of fuzz/answer-seeds: fix's options.
ANSWER_BITS = [(1, "--compact"), (2, "--no-correct"), (4, "--ocr"), (8, "--assume-zero"),
               (16, "--assume-complete")]


class Step:
    """One run of issn (argv after the program; '@BUILD@' stands for the
    build dir; stdin: bytes, or a file of the case's folder), or, with
    damage, one byte of that file changed before the next run."""

    def __init__(self, argv, stdin=None, chunk=None, damage=None, offset=0, requests=None):
        self.argv, self.stdin, self.chunk = list(argv), stdin, chunk
        self.damage, self.offset = damage, offset
        # issn serve's steps: (method, path, headers, body) asked in turn.
        self.requests = requests


class Case:
    def __init__(self, id, steps, files):
        self.id, self.steps, self.files = id, steps, files

    def digest(self):
        """What the case's runs depend on: their arguments and inputs."""
        h = hashlib.sha256()
        for step in self.steps:
            h.update(json.dumps([step.argv, step.chunk, step.damage, step.offset]).encode())
            for method, path, headers, body in step.requests or ():
                h.update(json.dumps([method, path, headers]).encode() + (body or b""))
            h.update(step.stdin if isinstance(step.stdin, bytes) else repr(step.stdin).encode())
        for name in sorted(self.files):
            source = self.files[name]
            h.update(name.encode() + b"\0")
            if isinstance(source, bytes):
                h.update(source)
            else:
                with open(source, "rb") as f:
                    h.update(f.read())
        return h.hexdigest()


class Catalogue:
    def __init__(self, only):
        self.only = only
        self.cases = []

    def add(self, id, argv, files=None, stdin=None, chunk=None):
        self.add_steps(id, [Step(argv, stdin, chunk)], files)

    def add_steps(self, id, steps, files=None):
        id = "".join(c if c.isalnum() or c in "-_.+=" else "_" for c in id)
        if self.only and not any(o in id for o in self.only):
            return
        self.cases.append(Case(id, steps, dict(files or {})))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_in(folder):
    return sorted(p for p in glob.glob(os.path.join(folder, "*")) if os.path.isfile(p))


# ---------------------------------------------------------------- help, usage


def usage_cases(cat):
    cat.add("help", ["help"])
    cat.add("help-option", ["--help"])
    cat.add("help-h", ["-h"])
    cat.add("version", ["--version"])
    cat.add("no-command", [])
    cat.add("info", ["info"])
    cat.add("info-plugin", ["--plugin", "@BUILD@/plugins/libissnvalidator.so", "info"])
    cat.add("fix-plugin", ["--plugin", "@BUILD@/plugins/libissnvalidator.so", "fix", "0028-960"])
    for command in ALL_COMMANDS:
        cat.add(f"help-{command}", ["help", command])
        cat.add(f"help-option-{command}", [command, "--help"])
    errors = {
        "unknown-command": ["bogus"],
        "unknown-option": ["fix", "--nope"],
        "unknown-global-option": ["--nope", "fix"],
        "help-unknown": ["help", "bogus"],
        "plugin-missing": ["--plugin", "no-such-plugin.so", "fix", "0028-9604"],
        "plugin-not-a-plugin": ["--plugin", "@BUILD@/bin/issn", "fix", "0028-9604"],
        "plugin-no-value": ["--plugin"],
        "file-missing": ["fix", "--file", "no-such-file.txt"],
        "file-no-value": ["fix", "--file"],
        "table-missing": ["--table", "no-such-table.zip", "link", "0028-9604"],
        "table-no-value": ["--table"],
        "link-no-table": ["link", "0028-9604"],
        "assume-both": ["fix", "--assume-complete", "--assume-zero", "1406736"],
        "csv-and-tsv-in": ["--csv", "--tsv-in", "check", "--column", "1"],
        "column-without-csv": ["check", "--column", "1", "0028-9604"],
        "csv-without-column": ["--csv", "check"],
        "column-no-value": ["--csv", "check", "--column"],
        "column-zero": ["--csv", "check", "--column", "0"],
        "max-line-bad": ["--max-line", "x", "fix", "0028-9604"],
        "max-line-zero": ["--max-line", "0", "fix", "0028-9604"],
        "encoding-unknown": ["--csv", "--encoding", "no-such-encoding", "check", "--column", "1"],
        "delimiter-long": ["--csv", "--delimiter", "ab", "check", "--column", "1"],
        "fix-option-on-check": ["check", "--ocr", "0028-9604"],
        "members-on-fix": ["fix", "--members", "0028-9604"],
        "kbart-fix-no-value": ["kbart", "--fix"],
        "kbart-fix-two-files": ["kbart", "--fix", "out.txt", "a.txt", "b.txt"],
        "kbart-fix-complete-alone": ["kbart", "--fix-complete", "a.txt"],
        "marc-format-bad": ["marc", "--format", "json"],
        "marc-fix-no-value": ["marc", "--fix"],
        "marc-bad-without-fix": ["marc", "--bad", "bad.mrc"],
        "marc-fix-split-alone": ["marc", "--fix-split"],
        "marc-fix-two-files": ["marc", "--fix", "out.mrc", "a.mrc", "b.mrc"],
        "marc-fix-link-no-table": ["marc", "--fix", "out.mrc", "--fix-link", "a.mrc"],
        "fix-value-dashes": ["marc", "--fix", "--x"],
        "serve-bad-port": ["serve", "--port", "x"],
        "serve-port-range": ["serve", "--port", "70000"],
        "double-dash": ["fix", "--", "--0028-9604", "-0028-960"],
        "dash-stdin": ["fix", "-", "0028-960", "-"],
        "quiet-fix": ["-q", "fix", "0028-960"],
        "name-without-csv": ["fix", "--name", "x", "0028-9604"],
        "reasons-without-csv": ["fix", "--reasons", "0028-9604"],
        "no-header-without-csv": ["--no-header", "fix", "0028-9604"],
    }
    for name, argv in errors.items():
        cat.add(f"usage-{name}", argv, stdin=b"0028-960\n")
    # The same options spelt otherwise, placed otherwise, or given twice:
    # the parser's every path.
    table = {"table.zip": fixture_tables()["zip"], "in.csv": b"title,issn\nA,0028-960\nB,1406736\n",
             "in.mrc": os.path.join(FIXTURES, "serials.xml"),
             "A_B_C_2026-12-01.txt": os.path.join(FIXTURES, "kbart",
                                                  "Northwind_Global_AllJournals_2026-11-01.txt")}
    spellings = {
        "equals-table": ["--table=table.zip", "link", "0028-9604"],
        "equals-column": ["--csv", "fix", "--column=issn", "in.csv"],
        "equals-column-empty": ["--csv", "fix", "--column=", "in.csv"],
        "equals-max-line": ["--max-line=5", "fix", "0028-9604", "0028-960"],
        "equals-name": ["--csv", "fix", "--column", "2", "--name=n", "in.csv"],
        "equals-delimiter": ["--csv", "--delimiter=;", "fix", "--column", "2", "in.csv"],
        "delimiter-tab-escape": ["--csv", "--delimiter", "\\t", "fix", "--column", "1", "in.csv"],
        "equals-encoding": ["--csv", "--encoding=latin1", "fix", "--column", "2", "in.csv"],
        "equals-fix": ["marc", "--fix=out.xml", "in.mrc"],
        "equals-fix-dashes": ["marc", "--fix=./--x", "in.mrc"],
        "equals-format": ["marc", "--format=marcxml", "in.mrc"],
        "equals-bad": ["marc", "--fix", "out.xml", "--bad=bad.xml", "in.mrc"],
        "equals-kbart-table": ["kbart", "--table=table.zip", "A_B_C_2026-12-01.txt"],
        "equals-port": ["serve", "--port=x"],
        "equals-flag": ["--tsv=1", "fix", "0028-9604"],
        "equals-plugin-empty": ["--plugin=", "fix", "0028-9604"],
        "global-after-command": ["fix", "--tsv", "0028-960"],
        "compact-after-command": ["check", "--compact", "0028-9604"],
        "command-option-before-command": ["--ocr", "fix", "0l40-6736"],
        "table-after-command": ["link", "--table", "table.zip", "0028-9604"],
        "column-before-command": ["--csv", "--column", "issn", "fix", "in.csv"],
        "twice-tsv": ["--tsv", "--tsv", "fix", "0028-960"],
        "twice-table": ["--table", "table.zip", "--table", "none.zip", "link", "0028-9604"],
        "twice-fix": ["marc", "--fix", "a.xml", "--fix", "b.xml", "in.mrc"],
        "twice-command": ["fix", "check", "0028-960"],
        "quiet-long-and-short": ["--quiet", "-q", "fix", "0028-960"],
        "short-bundle": ["-qh"],
        "help-after-command": ["fix", "-h"],
        "help-help": ["help", "--help"],
        "help-two": ["help", "fix", "check"],
        "version-with-command": ["--version", "fix"],
        "dash-dash-then-option": ["fix", "--", "--tsv", "-q"],
        "dash-dash-before-command": ["--", "fix", "0028-9604"],
        "lone-dash-option": ["-", "fix"],
        "file-then-texts": ["--file", "in.csv", "fix", "0028-960"],
        "no-quotes-lines": ["--no-quotes", "fix", "0028-960"],
        "assume-zero-then-complete": ["fix", "--assume-zero", "--assume-complete", "1406736"],
        "reasons-on-check": ["--csv", "check", "--column", "2", "--reasons", "in.csv"],
        "members-on-link-tsv": ["--table", "table.zip", "--tsv", "link", "--members", "1476-4687"],
        "marc-options-on-kbart": ["kbart", "--fix", "out.txt", "--fix-split", "A_B_C_2026-12-01.txt"],
        "kbart-options-on-fix": ["fix", "--fix-complete", "0028-960"],
        "only-problems-with-fix": ["marc", "--only-problems", "--fix", "out.xml", "in.mrc"],
        "format-with-fix": ["marc", "--format", "marcxml", "--fix", "out.xml", "in.mrc"],
        "serve-listen-bad": ["serve", "--listen", "not-an-address", "--port", "0"],
    }
    for name, argv in spellings.items():
        cat.add(f"options-{name}", argv, table, stdin=b"0028-960\n")


# ---------------------------------------------------------------- arguments


def argument_cases(cat, tables):
    texts = list(TEXTS) + corpus()
    for command in LINE_COMMANDS:
        table = ["--table", "table.zip"] if command == "link" else []
        files = {"table.zip": tables["zip"]} if command == "link" else {}
        cat.add(f"args-{command}", table + [command] + texts, files)
        cat.add(f"args-{command}-tsv", table + ["--tsv", command] + texts, files)
        cat.add(f"args-{command}-compact", table + ["--compact", command] + texts, files)
        cat.add(f"args-{command}-quiet", table + ["--quiet", command] + texts, files)
    for option in ["--no-correct", "--ocr", "--assume-complete", "--assume-zero", "--compact"]:
        cat.add(f"args-fix{option}", ["--tsv", "fix", option] + texts)
    for option in ["--ocr", "--assume-complete", "--assume-zero"]:
        cat.add(f"args-explain{option}", ["explain", option] + texts)
    cat.add("args-find-command-compact", ["find", "--compact"] + texts)
    for name, table in (("zip", tables["zip"]), ("txt", tables["txt"]), ("l-to-issn", tables["l"])):
        suffix = ".zip" if name == "zip" else ".txt"
        files = {"t" + suffix: table}
        cat.add(f"args-link-members-{name}", ["--table", "t" + suffix, "link", "--members"] + texts, files)
        cat.add(f"args-link-members-tsv-{name}", ["--table", "t" + suffix, "--tsv", "link", "--members",
                                                  "--compact"] + texts, files)
        for command in ("check", "fix", "explain", "find"):
            cat.add(f"args-{command}-table-{name}", ["--table", "t" + suffix, "--tsv", command] + texts, files)
    # The table where the tool looks for it by itself.
    cat.add("args-link-table-in-data-home", ["--tsv", "link"] + texts,
            {".data/issn/issnltables.zip": tables["zip"]})
    cat.add("args-link-table-from-environment-unset", ["link"] + texts)
    cat.add("args-wrong-header-table", ["--table", "wrong.txt", "link", "0028-9604"],
            {"wrong.txt": tables["wrong"]})


def corpus():
    with open(os.path.join(HERE, "corpus.txt"), encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


# ---------------------------------------------------------------- files of lines


def line_variants(text):
    """A file of lines (str, LF) in each form a file comes in."""
    lf = text.encode("utf-8")
    lines = text.split("\n")
    mixed = "".join(line + ("\n", "\r\n", "\r")[i % 3] for i, line in enumerate(lines[:-1]))
    utf16 = text.encode("utf-16-le")
    utf16be = text.encode("utf-16-be")
    not_utf8 = b"".join(line.encode() + (b"\xe9\xff\x80 ", b"", b"\xc3")[i % 3] + b"\n"
                        for i, line in enumerate(lines[:-1]))
    return {
        "lf": lf,
        "crlf": lf.replace(b"\n", b"\r\n"),
        "cr": lf.replace(b"\n", b"\r"),
        "mixed": mixed.encode(),
        "no-last-line-end": lf.rstrip(b"\n"),
        "utf8-bom": b"\xef\xbb\xbf" + lf,
        "utf16le-bom": b"\xff\xfe" + utf16,
        "utf16be-bom": b"\xfe\xff" + utf16be,
        "utf16le-no-bom": utf16,
        "utf16be-no-bom": utf16be,
        "utf16le-bom-crlf": b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"),
        "utf16le-bom-odd": b"\xff\xfe" + utf16 + b"0",
        "utf16be-bom-odd": b"\xfe\xff" + utf16be + b"\n",
        "utf16le-lone-surrogate": b"\xff\xfe" + utf16[:20] + b"\x00\xd8" + utf16[20:],
        "not-utf8": not_utf8,
        "nul": lf.replace(b"-", b"-\0", 3),
        "empty": b"",
        "only-line-ends": b"\n\r\n\r\n",
    }


def line_cases(cat, inputs, tables):
    big = os.path.join(inputs, "lines.txt")
    compare_libraries.make_file(big, 20000)
    small = os.path.join(inputs, "small.txt")
    compare_libraries.make_file(small, 1500)
    texts = "\n".join(TEXTS + corpus()) + "\n" + read(small).decode()
    table = {"table.zip": tables["zip"]}
    for name, data in line_variants(texts).items():
        files = {"in.txt": data, **table}
        for command in LINE_COMMANDS:
            pre = ["--table", "table.zip"] if command == "link" else []
            cat.add(f"lines-{name}-{command}-file", pre + ["--tsv", command, "--file", "in.txt"], files)
            cat.add(f"lines-{name}-{command}-stdin", pre + [command], files, stdin="in.txt")
        cat.add(f"lines-{name}-fix-plain", ["fix", "--file", "in.txt"], files)
        cat.add(f"lines-{name}-fix-stdin-3-byte-writes", ["--tsv", "fix"], files, stdin="in.txt", chunk=3)
        cat.add(f"lines-{name}-check-table", ["--table", "table.zip", "--tsv", "check", "-"],
                files, stdin="in.txt")
    files = {"big.txt": big, "small.txt": small, **table}
    for command in LINE_COMMANDS:
        pre = ["--table", "table.zip"] if command == "link" else []
        cat.add(f"lines-generated-{command}", pre + [command, "--file", "big.txt"], files)
        cat.add(f"lines-generated-{command}-tsv", pre + ["--tsv", command, "--file", "big.txt"], files)
    cat.add("lines-generated-fix-quiet", ["--quiet", "fix", "--file", "big.txt"], files)
    cat.add("lines-generated-fix-two-files", ["fix", "--file", "small.txt", "--file", "big.txt"], files)
    cat.add("lines-generated-fix-file-and-texts", ["fix", "0028-960", "--file", "small.txt", "-",
                                                   "1406736"], files, stdin="small.txt")
    cat.add("lines-generated-fix-missing-file-then-one", ["fix", "--file", "none.txt", "--file",
                                                          "small.txt"], files)
    long_line = b"0028-9604 " * 5000 + b"\n0028-960\n" + b"x" * 70000 + b"\r\n1406736\n"
    for limit in ("20", "100000"):
        cat.add(f"lines-max-line-{limit}", ["--max-line", limit, "--tsv", "fix", "--file", "long.txt"],
                {"long.txt": long_line})
    cat.add("lines-folder-as-file", ["fix", "--file", ".cache"], {})


# ---------------------------------------------------------------- CSV and TSV


# Quoted fields over several lines, then rows that get notes: the notes must
# name the lines the rows stand on.
MULTI_LINE_CSV = (b'title,issn,notes\r\n'
                  b'"Nature,\r\nLondon",0028-0836,"two\nlines"\r\n'
                  b'Short row\r\n'
                  b'"A ""quoted"" title",0028-960,"one\r\ntwo\r\nthree"\r\n'
                  b'Caf\xe9 stray "quote,0028-9605,x\r\n'
                  b'Long row,0140-6736,a,b,c\r\n'
                  b'"open quote,1476-4687,\r\n')


def to_tsv(data):
    rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))
    out = io.StringIO()
    csv.writer(out, delimiter="\t", lineterminator="\n").writerows(rows)
    return out.getvalue().encode("utf-8")


def record_cases(cat, inputs, tables):
    path = os.path.join(inputs, "records.csv")
    compare_records.records(path, 3000)
    quoted = os.path.join(inputs, "quoted.csv")
    compare_records.quoted_field(quoted, 2000)
    data = read(path)
    accented = data.replace(b"Journal of Things", "Revue des Ch\u00f4ses".encode())
    variants = {
        "csv": (data, []),
        "crlf": (data.replace(b"\n", b"\r\n"), []),
        "cr": (data.replace(b"\n", b"\r"), []),
        "bom": (b"\xef\xbb\xbf" + data, []),
        "no-last-line-end": (data.rstrip(b"\n"), []),
        "utf16le-bom": (b"\xff\xfe" + accented.decode().encode("utf-16-le"), []),
        "utf16be-bom": (b"\xfe\xff" + accented.decode().encode("utf-16-be"), []),
        "utf16le-bom-odd": (b"\xff\xfe" + accented.decode().encode("utf-16-le") + b"A", []),
        "utf16le-encoding": (accented.decode().encode("utf-16-le"), ["--encoding", "UTF-16LE"]),
        "windows-1252": (accented.decode().encode("cp1252"), ["--encoding", "windows-1252"]),
        "latin1-as-utf8": (accented.decode().encode("latin-1"), []),
        "semicolon": (data.replace(b",", b";"), ["--delimiter", ";"]),
        "no-quotes": (data, ["--no-quotes"]),
    }
    table = {"table.zip": tables["zip"]}
    for name, (content, options) in variants.items():
        files = {"in.csv": content, **table}
        for command in LINE_COMMANDS:
            pre = ["--table", "table.zip"] if command == "link" else []
            cat.add(f"csv-{name}-{command}", pre + ["--csv"] + options + [command, "--column", "issn",
                                                                          "in.csv"], files)
        cat.add(f"csv-{name}-fix-reasons", ["--csv"] + options + ["fix", "--column", "issn", "--reasons",
                                                                  "in.csv"], files)
        cat.add(f"csv-{name}-fix-stdin-3-byte-writes", ["--csv"] + options + ["fix", "--column", "2"],
                files, stdin="in.csv", chunk=3)
    files = {"in.csv": data, "quoted.csv": quoted, "in.tsv": to_tsv(data),
             "multi-line.csv": MULTI_LINE_CSV, "multi-line.tsv": MULTI_LINE_CSV.replace(b",", b"\t"),
             **table}
    more = {
        "column-number": ["--csv", "fix", "--column", "2", "in.csv"],
        "two-columns": ["--csv", "fix", "--column", "issn", "--column", "title", "--reasons", "in.csv"],
        "name": ["--csv", "fix", "--column", "issn", "--name", "n", "in.csv"],
        "name-taken": ["--csv", "fix", "--column", "issn", "--name", "title", "in.csv"],
        "name-collides": ["--csv", "fix", "--column", "2", "--name", "issn", "in.csv"],
        "column-unknown": ["--csv", "fix", "--column", "nope", "in.csv"],
        "column-past": ["--csv", "fix", "--column", "9", "in.csv"],
        "no-header": ["--csv", "--no-header", "fix", "--column", "2", "in.csv"],
        "no-header-by-name": ["--csv", "--no-header", "fix", "--column", "issn", "in.csv"],
        "max-line": ["--csv", "--max-line", "30", "fix", "--column", "issn", "in.csv"],
        "two-inputs": ["--csv", "fix", "--column", "issn", "in.csv", "quoted.csv"],
        "compact": ["--csv", "--compact", "fix", "--column", "issn", "in.csv"],
        "tsv-out": ["--csv", "--tsv", "fix", "--column", "issn", "in.csv"],
        "quiet": ["--csv", "--quiet", "fix", "--column", "issn", "in.csv"],
        "ocr-assume-zero": ["--csv", "fix", "--ocr", "--assume-zero", "--column", "issn", "in.csv"],
        "link-members": ["--table", "table.zip", "--csv", "link", "--members", "--column", "issn",
                         "in.csv"],
        "find": ["--csv", "find", "--column", "title", "in.csv"],
        "quoted-check": ["--csv", "check", "--column", "2", "quoted.csv"],
        "quoted-fix-reasons": ["--csv", "fix", "--column", "issn", "--reasons", "quoted.csv"],
        "tsv-in-fix": ["--tsv-in", "fix", "--column", "issn", "in.tsv"],
        "tsv-in-check": ["--tsv-in", "check", "--column", "issn", "in.tsv"],
        "tsv-in-reasons": ["--tsv-in", "explain", "--column", "issn", "--reasons", "in.tsv"],
        "tsv-in-no-quotes": ["--tsv-in", "--no-quotes", "fix", "--column", "issn", "in.tsv"],
        "tsv-in-on-csv": ["--tsv-in", "fix", "--column", "issn", "in.csv"],
        "csv-missing-file": ["--csv", "fix", "--column", "issn", "none.csv", "in.csv"],
        "csv-stdin": ["--csv", "fix", "--column", "issn"],
        "multi-line-fix": ["--csv", "fix", "--column", "issn", "--reasons", "multi-line.csv"],
        "multi-line-check-latin1": ["--csv", "--encoding", "latin1", "check", "--column", "2",
                                    "multi-line.csv"],
        "multi-line-max-line": ["--csv", "--max-line", "40", "fix", "--column", "issn",
                                "multi-line.csv"],
        "multi-line-tsv-in": ["--tsv-in", "fix", "--column", "issn", "multi-line.tsv"],
        "multi-line-no-quotes": ["--csv", "--no-quotes", "fix", "--column", "issn", "multi-line.csv"],
    }
    for name, argv in more.items():
        cat.add(f"csv-{name}", argv, files, stdin="in.csv")
    # The fuzz target's seeds: the first byte chooses the delimiter, the
    # quoting and the encoding, the second the longest line, as there.
    delimiters = [",", "\\t", ";", "|", " "]
    for seed in files_in(os.path.join(FUZZ, "record-seeds")):
        data = read(seed)
        if len(data) < 4:
            continue
        first, limit = data[0], data[1]
        options = ["--csv" if first & 0x80 else "--tsv-in"]
        if not first & 0xA0:
            options.append("--no-quotes")
        options += ["--delimiter", delimiters[first % 5]]
        if first & 0x40:
            options += ["--encoding", "ISO-8859-1"]
        if limit != 255:
            options += ["--max-line", str(1 + limit * 4)]
        name = os.path.basename(seed)
        files = {"in": data[4:]}
        for column in ("1", "2"):
            cat.add(f"record-seed-{name}-check-{column}", options + ["check", "--column", column, "in"],
                    files)
            cat.add(f"record-seed-{name}-fix-{column}", options + ["fix", "--reasons", "--column", column,
                                                                   "in"], files)
        cat.add(f"record-seed-{name}-no-header", options + ["--no-header", "fix", "--column", "1", "in"],
                files)
        cat.add(f"record-seed-{name}-csv", ["--csv", "fix", "--column", "2", "in"], files)
        cat.add(f"record-seed-{name}-tsv-in", ["--tsv-in", "fix", "--column", "2", "in"], files)
        cat.add(f"record-seed-{name}-lines", ["--tsv", "fix", "--file", "in"], files)


# ---------------------------------------------------------------- KBART


def swap_columns(data, a, b):
    """The list with columns a and b (from 0) in each other's place."""
    out = []
    for line in data.split(b"\n"):
        fields = line.split(b"\t")
        if len(fields) > max(a, b):
            fields[a], fields[b] = fields[b], fields[a]
        out.append(b"\t".join(fields))
    return b"\n".join(out)


def with_field(line, at, value):
    """The tab-separated line with field at (from 0) replaced by value."""
    fields = line.split(b"\t")
    if len(fields) > at:
        fields[at] = value
    return b"\t".join(fields)


def kbart_cases(cat, inputs, tables):
    listed = os.path.join(inputs, "Example_Global_AllTitles_2026-12-01.txt")
    compare_kbart.make_list(listed, 3000)
    data = read(listed)
    text = data.decode()
    lines = data.split(b"\n")
    generated = {
        "generated": data,
        "crlf": data.replace(b"\n", b"\r\n"),
        "cr": data.replace(b"\n", b"\r"),
        "bom": b"\xef\xbb\xbf" + data,
        "utf16le-bom": b"\xff\xfe" + text.encode("utf-16-le"),
        "utf16be-bom": b"\xfe\xff" + text.encode("utf-16-be"),
        "utf16le-bom-odd": b"\xff\xfe" + text.encode("utf-16-le") + b"\t",
        "no-last-line-end": data.rstrip(b"\n"),
        "online-before-print": swap_columns(data, 1, 2),
        "windows-1252-rows": b"\n".join(line.replace(b"Studies", "\u00c9tudes".encode("cp1252"))
                                        if i % 7 == 3 else line for i, line in enumerate(lines)),
        "duplicates": b"\n".join(lines[:200] + lines[1:100] + lines[200:]),
        "ragged": b"\n".join(line + b"\textra" if i % 11 == 5 else line for i, line in enumerate(lines)),
        "header-only": lines[0] + b"\n",
        "blank-identifiers": b"\n".join(with_field(line, 2, b"   ") if i % 9 == 4 else line
                                        for i, line in enumerate(lines)),
        "spaced-identifiers": b"\n".join(with_field(line, 1, b" " + line.split(b"\t")[1] + b" ")
                                          if i % 9 == 4 and line.count(b"\t") > 2 else line
                                          for i, line in enumerate(lines)),
        "last-date-differs": b"\n".join(lines[:300] + [with_field(line, 6, b"2030-12-31")
                                                        for line in lines[1:100]] + lines[300:]),
        "first-date-differs": b"\n".join(lines[:300] + [with_field(line, 3, b"1901-01-01")
                                                         for line in lines[1:100]] + lines[300:]),
    }
    register = os.path.join(FIXTURES, "kbart", "20261201.ISSN-to-ISSN-L.txt")
    lists = {name: content for name, content in generated.items()}
    for path in files_in(os.path.join(FIXTURES, "kbart")):
        if "ISSN-to-ISSN-L" not in path:
            lists["fixture-" + os.path.basename(path)] = read(path)
    for path in files_in(os.path.join(FUZZ, "kbart-seeds")):
        lists["seed-" + os.path.basename(path)] = read(path)
    name_of_list = "Provider_Global_Package_2026-12-01.txt"
    for name, content in lists.items():
        files = {name_of_list: content, "register.txt": register}
        f = [name_of_list]
        cat.add(f"kbart-{name}", ["kbart"] + f, files)
        cat.add(f"kbart-{name}-table", ["kbart", "--table", "register.txt"] + f, files)
        cat.add(f"kbart-{name}-fix", ["kbart", "--fix", "out.txt"] + f, files)
        cat.add(f"kbart-{name}-fix-complete-correct", ["kbart", "--fix", "out.txt", "--fix-complete",
                                                       "--fix-correct"] + f, files)
        cat.add(f"kbart-{name}-fix-stdout", ["kbart", "--fix", "-"] + f, files)
        cat.add(f"kbart-{name}-stdin", ["kbart"], files, stdin=name_of_list)
        cat.add(f"kbart-{name}-fix-stdin-3-byte-writes", ["kbart", "--fix", "out.txt"], files,
                stdin=name_of_list, chunk=3)
        cat.add(f"kbart-{name}-tsv-in-fix", ["--tsv-in", "fix", "--column", "print_identifier",
                                             "--column", "online_identifier"] + f, files)
    files = {"A_B_C_2026-12-01.txt": data, "a list.txt": read(os.path.join(FIXTURES, "kbart",
             "Northwind_Global_AllJournals_2026-11-01.txt")), "register.txt": register,
             "serials.xml": os.path.join(FIXTURES, "serials.xml"), "out.txt": b"kept as it was\n"}
    cat.add("kbart-two-files", ["kbart", "A_B_C_2026-12-01.txt", "a list.txt"], files)
    cat.add("kbart-two-files-table", ["kbart", "--table", "register.txt", "A_B_C_2026-12-01.txt",
                                      "a list.txt"], files)
    cat.add("kbart-not-a-list", ["kbart", "serials.xml"], files)
    cat.add("kbart-fix-not-a-list", ["kbart", "--fix", "out.txt", "serials.xml"], files)
    cat.add("kbart-missing-file", ["kbart", "none.txt", "a list.txt"], files)
    cat.add("kbart-fix-missing-file", ["kbart", "--fix", "out.txt", "none.txt"], files)
    cat.add("kbart-global-table", ["--table", "register.txt", "kbart", "a list.txt"], files)
    cat.add("kbart-quiet", ["--quiet", "kbart", "a list.txt"], files)


# ---------------------------------------------------------------- MARC

HANDMADE_MARCXML = """<?xml version="1.0" encoding="UTF-8"?>
<collection xmlns="http://www.loc.gov/MARC21/slim">
<record><leader>00000cas a2200000 a 4500</leader>
<controlfield tag="001">fr001</controlfield>
<datafield tag="022" ind1="0" ind2=" "><subfield code="a">0028-9604 (Imprim\u00e9)</subfield><subfield code="l">0028-960x</subfield></datafield>
<datafield tag="245" ind1="0" ind2="0"><subfield code="a">Revue fran\u00e7aise d'\u00e9tudes /</subfield><subfield code="c">Soci\u00e9t\u00e9 \u00e0 Z\u00fcrich.</subfield></datafield>
<datafield tag="776" ind1="0" ind2="8"><subfield code="t">En ligne</subfield><subfield code="x">ISSN 1476-4687 ;</subfield></datafield>
</record>
<record><leader>00000cas a2200000 a 4500</leader>
<controlfield tag="001">fr002</controlfield>
<datafield tag="022" ind1=" " ind2=" "><subfield code="a">0028-9604 1476-4687 0140-6735</subfield></datafield>
<datafield tag="022" ind1="1" ind2=" "><subfield code="a">00280836</subfield><subfield code="y">0028-0837</subfield></datafield>
<datafield tag="022" ind1=" " ind2=" "><subfield code="a">0028-960</subfield></datafield>
<datafield tag="022" ind1=" " ind2=" "><subfield code="a">0140-6735</subfield></datafield>
<datafield tag="023" ind1=" " ind2=" "><subfield code="a">0028-0836</subfield></datafield>
<datafield tag="245" ind1="0" ind2="0"><subfield code="a">\u0416\u0443\u0440\u043d\u0430\u043b =</subfield><subfield code="b">\u00c6sthetik.</subfield></datafield>
<datafield tag="490" ind1="0" ind2=" "><subfield code="a">Series</subfield><subfield code="x">0040-781</subfield></datafield>
<datafield tag="830" ind1=" " ind2="0"><subfield code="a">Series.</subfield><subfield code="x">0040-7810</subfield></datafield>
<datafield tag="780" ind1="0" ind2="0"><subfield code="x">2434-561x</subfield></datafield>
</record>
<record><leader>00000nz  a2200000n  4500</leader>
<controlfield tag="001">auth01</controlfield>
<datafield tag="022" ind1=" " ind2=" "><subfield code="a">0028-9605</subfield></datafield>
</record>
<record><leader>00000cas a2200000 a 4500</leader>
<controlfield tag="001">long022</controlfield>
<datafield tag="022" ind1=" " ind2=" "><subfield code="a">0028-9604</subfield><subfield code="y">LONG</subfield></datafield>
</record>
</collection>
"""


# An 022 of 9,999 bytes, the most an ISO 2709 directory entry can say, whose
# $a mended (a hyphen put in) grows it by one.
LONG_022_MARCXML = """<?xml version="1.0" encoding="UTF-8"?>
<collection xmlns="http://www.loc.gov/MARC21/slim">
<record><leader>00000cas a2200000 a 4500</leader>
<controlfield tag="001">long</controlfield>
<datafield tag="022" ind1=" " ind2=" "><subfield code="a">00289604</subfield><subfield code="y">LONG</subfield></datafield>
<datafield tag="245" ind1="0" ind2="0"><subfield code="a">A long 022.</subfield></datafield>
</record>
<record><leader>00000cas a2200000 a 4500</leader>
<controlfield tag="001">next</controlfield>
<datafield tag="022" ind1=" " ind2=" "><subfield code="a">1476-4687</subfield></datafield>
</record>
</collection>
"""


def marc_inputs(inputs):
    """Generated MARC files: name to path."""
    made = {}
    xml = os.path.join(inputs, "generated.xml")
    compare_marc.make_marcxml(xml, 2000)
    made["generated.xml"] = xml
    handmade = os.path.join(inputs, "handmade.xml")
    with open(handmade, "w", encoding="utf-8") as f:
        f.write(HANDMADE_MARCXML.replace("LONG", "0028-9605 " * 1100))
    made["handmade.xml"] = handmade
    long_022 = os.path.join(inputs, "long-022.xml")
    with open(long_022, "w", encoding="utf-8") as f:
        f.write(LONG_022_MARCXML.replace("LONG", "y" * 9984))
    conversions = {
        "long-022.mrc": (long_022, ["-o", "marc"]),
        "generated.mrc": (xml, ["-o", "marc"]),
        "handmade.mrc": (handmade, ["-o", "marc"]),
        "handmade-marc8.mrc": (handmade, ["-o", "marc", "-f", "utf-8", "-t", "marc-8", "-l", "9=32"]),
        "generated-marc8.mrc": (xml, ["-o", "marc", "-f", "utf-8", "-t", "marc-8", "-l", "9=32"]),
    }
    for name, (source, options) in conversions.items():
        path = os.path.join(inputs, name)
        with open(path, "wb") as out:
            done = subprocess.run(["yaz-marcdump", "-i", "marcxml"] + options + [source], stdout=out,
                                  stderr=subprocess.DEVNULL)
        if done.returncode == 0 and os.path.getsize(path):
            made[name] = path
    return made


def marc_modes(cat, prefix, name, files):
    """The runs of issn marc over the file name of files."""
    out = "out" + (os.path.splitext(name)[1] or ".mrc")
    f = [name]
    cat.add(f"{prefix}", ["marc"] + f, files)
    cat.add(f"{prefix}-only-problems", ["marc", "--only-problems"] + f, files)
    cat.add(f"{prefix}-fix-bad", ["marc", "--fix", out, "--bad", "bad.mrc"] + f, files)
    cat.add(f"{prefix}-fix-all", ["marc", "--fix", out, "--fix-complete", "--fix-correct",
                                  "--fix-split"] + f, files)
    cat.add(f"{prefix}-table-fix-link", ["--table", "table.zip", "marc", "--fix", out, "--fix-link",
                                         "--fix-split"] + f, files)
    cat.add(f"{prefix}-table", ["--table", "table.zip", "marc"] + f, files)


def marc_cases(cat, inputs, tables):
    made = marc_inputs(inputs)
    table = {"table.zip": tables["zip"]}
    for name, path in made.items():
        files = {name: path, **table}
        marc_modes(cat, f"marc-{name}", name, files)
        for forced in ("iso2709", "marcxml"):
            cat.add(f"marc-{name}-format-{forced}", ["marc", "--format", forced, name], files)
        cat.add(f"marc-{name}-stdin", ["marc"], files, stdin=name)
        cat.add(f"marc-{name}-fix-stdout", ["marc", "--fix", "-", name], files)
        cat.add(f"marc-{name}-fix-stdin-7-byte-writes", ["marc", "--fix", "out", "--bad", "bad"], files,
                stdin=name, chunk=7)
    files = {name: path for name, path in made.items()}
    files["serials.xml"] = os.path.join(FIXTURES, "serials.xml")
    files["out.mrc"] = b"kept as it was"
    cat.add("marc-several-files", ["marc"] + sorted(files), files)
    cat.add("marc-fix-over-existing-out", ["marc", "--fix", "out.mrc", "generated.mrc"], files)
    cat.add("marc-missing-file", ["marc", "none.mrc", "serials.xml"], files)
    cat.add("marc-text-file", ["marc", "lines.txt"], {"lines.txt": b"0028-9604\n"})
    cat.add("marc-empty", ["marc"], {}, stdin=b"")
    cat.add("marc-picture", ["marc", "p.png"], {"p.png": b"\x89PNG\r\n\x1a\n" + bytes(64)})
    cat.add("marc-other-xml", ["marc", "x.xml"], {"x.xml": b"<?xml version='1.0'?><html><p/></html>"})
    marc_modes(cat, "marc-fixture-serials", "serials.xml",
               {"serials.xml": os.path.join(FIXTURES, "serials.xml"), **table})
    for seed in files_in(os.path.join(FUZZ, "marc-seeds")):
        name = os.path.basename(seed)
        marc_modes(cat, f"marc-seed-{name}", name, {name: seed, **table})


# ---------------------------------------------------------------- findings and other seeds


def finding_cases(cat, tables):
    table = {"table.zip": tables["zip"]}
    for folder, label in ((SHARED_FINDINGS, "shared"), (os.path.join(FIXTURES, "findings"), "fixture")):
        if not os.path.isdir(folder):
            continue
        for path in files_in(folder):
            name = os.path.basename(path)
            files = {name: path, **table}
            prefix = f"finding-{label}-{name}"
            # Every file through the command its name fits, and through the
            # others too: a reader must give a defined answer to any bytes.
            marc_modes(cat, prefix + "-marc", name, files)
            for forced in ("iso2709", "marcxml"):
                cat.add(f"{prefix}-marc-format-{forced}", ["marc", "--format", forced, name], files)
            cat.add(f"{prefix}-kbart", ["kbart", name], files)
            cat.add(f"{prefix}-kbart-fix", ["kbart", "--fix", "out.txt", name], files)
            cat.add(f"{prefix}-lines", ["--tsv", "fix", "--file", name], files)
            cat.add(f"{prefix}-find", ["--tsv", "find", "--file", name], files)
            cat.add(f"{prefix}-csv", ["--csv", "check", "--column", "1", name], files)
            cat.add(f"{prefix}-table", ["--table", name, "link", "0028-9604"], files)


def seed_cases(cat, tables):
    for seed in files_in(os.path.join(FUZZ, "seeds")):
        data = read(seed)
        # fuzz_validator: a first byte 0xff is UTF-16 (little-endian) text.
        text = b"\xff\xfe" + data[1:] if data[:1] == b"\xff" else data
        name = os.path.basename(seed)
        files = {"in": text}
        for command in LINE_COMMANDS[:-1]:
            cat.add(f"validator-seed-{name}-{command}", ["--tsv", command, "--file", "in"], files)
    for seed in files_in(os.path.join(FUZZ, "answer-seeds")):
        data = read(seed)
        options = [option for bit, option in ANSWER_BITS if data[:1] and data[0] & bit]
        if "--assume-zero" in options and "--assume-complete" in options:
            options.remove("--assume-complete")
        text = data[1:]
        name = os.path.basename(seed)
        files = {"in": text + b"\n"}
        fix_options = [o for o in options if o != "--compact"]
        pre = ["--compact"] if "--compact" in options else []
        cat.add(f"answer-seed-{name}-fix", pre + ["--tsv", "fix"] + fix_options + ["--file", "in"], files)
        cat.add(f"answer-seed-{name}-explain", ["explain"] + [o for o in fix_options if o != "--no-correct"]
                + ["--file", "in"], files)
        cat.add(f"answer-seed-{name}-find", pre + ["--tsv", "find", "--file", "in"], files)
        if b"\0" not in text:
            cat.add(f"answer-seed-{name}-argument", pre + ["--tsv", "fix"] + fix_options
                    + ["--", text.decode("utf-8", "surrogateescape")], files)
    for seed in files_in(os.path.join(FUZZ, "reconcile-seeds")):
        data = read(seed)
        queries = []
        try:
            for query in json.loads(data[1:].decode("utf-8")).values():
                if isinstance(query, dict) and isinstance(query.get("query"), str):
                    queries.append(query["query"])
        except (ValueError, AttributeError):
            pass
        name = os.path.basename(seed)
        files = {"table.zip": tables["zip"]}
        if queries:
            cat.add(f"reconcile-seed-{name}-fix", ["--table", "table.zip", "--tsv", "fix", "--ocr",
                                                   "--"] + queries, files)
            cat.add(f"reconcile-seed-{name}-explain", ["explain", "--"] + queries, files)
    names = ["20261219.ISSN-to-ISSN-L.txt", "20261219.ISSN-L-to-ISSN.txt", "issnltables.zip"]
    for seed in files_in(os.path.join(FUZZ, "table-seeds")):
        data = read(seed)
        if not data:
            continue
        table = names[data[0] % 3]
        files = {table: data[1:], "lines.txt": "\n".join(TEXTS).encode()}
        name = os.path.basename(seed)
        cat.add(f"table-seed-{name}-link", ["--table", table, "--tsv", "link", "--members", "--file",
                                            "lines.txt"], files)
        cat.add(f"table-seed-{name}-fix", ["--table", table, "--tsv", "fix", "--file", "lines.txt"], files)
        cat.add(f"table-seed-{name}-kbart", ["kbart", "--table", table, "list.txt"],
                {**files, "list.txt": os.path.join(FIXTURES, "kbart",
                                                   "Northwind_Global_AllJournals_2026-11-01.txt")})


# ---------------------------------------------------------------- the table and its index


def fixed_times(archive):
    """The archive made again with every member's time 2026-12-01 00:00, so
    that it is the same bytes each time it is made (zipfile writes the
    files' modification times)."""
    with zipfile.ZipFile(archive) as z:
        members = [(info.filename, z.read(info)) for info in z.infolist()]
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            z.writestr(zipfile.ZipInfo(name, (2026, 12, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)


def index_cases(cat, inputs):
    """A table big enough to get an index: written on the first run, read on
    the next, named and built again once damaged."""
    folder = os.path.join(inputs, "register")
    os.makedirs(folder)
    txt, archive, registered = compare_table.make_table(folder, 400_000)
    fixed_times(archive)
    lines = os.path.join(folder, "lines.txt")
    compare_table.make_lines(lines, registered, 5000)
    for name, table in (("txt", txt), ("zip", archive)):
        base = os.path.basename(table)
        files = {base: table, "lines.txt": lines}
        link = ["--table", base, "link", "--file", "lines.txt"]
        steps = [Step(link), Step(link), Step(["--table", base, "--tsv", "fix", "--file", "lines.txt"]),
                 Step([], damage=base + ".index", offset=4096), Step(link),
                 Step([], damage=base + ".index", offset=20), Step(link),
                 Step(["--table", base, "--tsv", "check", "--file", "lines.txt"])]
        cat.add_steps(f"index-{name}", steps, files)
        cat.add(f"index-{name}-members", ["--table", base, "link", "--members", "--compact", "--file",
                                          "lines.txt"], files)
        cat.add(f"index-{name}-kbart", ["kbart", "--table", base, "list.txt"],
                {**files, "list.txt": os.path.join(FIXTURES, "kbart",
                                                   "Northwind_Global_AllJournals_2026-11-01.txt")})


def serve_cases(cat, tables):
    """issn serve: its page, its options, the reconciliation service and
    the JSON API, and whole files run by /api/run, each answered file
    fetched back; then requests it must refuse."""
    import urllib.parse
    texts = json.dumps({"texts": TEXTS}).encode()
    form = {"Content-Type": "application/x-www-form-urlencoded"}
    lines = ("\n".join(TEXTS) + "\n").encode()
    records = b"title,issn\r\nNature,0028-0836\r\n\"Lancet, The\",0140-6735\r\nNone,x\r\n"
    marc = read(os.path.join(FIXTURES, "serials.xml"))
    kbart = read(os.path.join(FIXTURES, "kbart", "Northwind_Global_AllJournals_2026-11-01.txt"))
    queries = {"q0": {"query": "ISSN 0028-960"}, "q1": {"query": "1406736", "limit": 2},
               "q2": {"query": "0O28-96O4"}, "q3": {"query": "1476-4687", "type": "issn"}}
    requests = [
        ("GET", "/", {}, None), ("GET", "/page.js", {}, None), ("GET", "/page.css", {}, None),
        ("GET", "/api/options", {}, None), ("GET", "/reconcile", {}, None),
        ("GET", "/reconcile?callback=cb", {}, None),
        ("POST", "/reconcile", form, urllib.parse.urlencode({"queries": json.dumps(queries)}).encode()),
        ("GET", "/reconcile?queries=" + urllib.parse.quote(json.dumps(queries)), {}, None),
        ("POST", "/reconcile", form, urllib.parse.urlencode({"extend": json.dumps(
            {"ids": ["0028-9604", "1476-4687"], "properties": [{"id": "issn-l"}, {"id": "registered"}]}
        )}).encode()),
        ("GET", "/reconcile/properties?type=issn", {}, None),
        ("GET", "/reconcile/preview?id=0028-9604", {}, None),
        ("POST", "/api/fix", {"Content-Type": "application/json"}, texts),
        ("POST", "/api/check", {"Content-Type": "application/json"}, texts),
        ("POST", "/api/explain", {"Content-Type": "application/json"}, texts),
        ("POST", "/api/run?command=fix&format=lines", {}, lines),
        ("POST", "/api/run?command=explain&format=lines&ocr=1", {}, lines),
        ("POST", "/api/run?command=fix&format=csv&column=issn&reasons=1", {}, records),
        ("POST", "/api/run?command=check&format=tsv&column=2", {}, records.replace(b",", b"\t")),
        ("POST", "/api/run?command=marc&fix=1&fix-split=1&fix-complete=1", {}, marc),
        ("POST", "/api/run?command=marc", {}, marc),
        ("POST", "/api/run?command=kbart&fix=1&fix-correct=1", {}, kbart),
        ("POST", "/api/run?command=kbart", {}, kbart),
        # Refused: each must get its own defined answer.
        ("POST", "/api/fix", {"Content-Type": "application/json"}, b"{not json"),
        ("POST", "/api/fix", {"Content-Type": "application/json"}, b'{"texts": "one"}'),
        ("POST", "/api/run?command=nope&format=lines", {}, lines),
        ("POST", "/api/run?command=fix&format=csv", {}, records),
        ("POST", "/api/run?command=check&format=lines&fix-split=1", {}, lines),
        ("POST", "/api/run?command=fix&format=lines", {"Content-Type": "multipart/form-data; b=x"}, lines),
        ("POST", "/reconcile", form, b"queries=" + urllib.parse.quote('{"q0": {"query": "x", "limit": "2.5"}}').encode()),
        ("GET", "/api/options", {"Host": "evil.example"}, None),
        ("GET", "/reconcile", {"Host": "evil.example:8765"}, None),
        ("POST", "/api/fix", {"Origin": "https://elsewhere.example", "Content-Type": "application/json"},
         texts),
        ("OPTIONS", "/reconcile", {"Origin": "https://elsewhere.example",
                                   "Access-Control-Request-Method": "POST"}, None),
        ("GET", "/api/files/0123456789abcdef0123456789abcdef/answered", {}, None),
        ("GET", "/nope", {}, None),
        ("DELETE", "/api/fix", {}, None),
    ]
    for name, options, files in (("plain", [], {}), ("ocr-assume-zero", ["--ocr", "--assume-zero"], {}),
                                 ("table", ["--table", "table.zip"], {"table.zip": tables["zip"]})):
        cat.add_steps(f"serve-{name}", [Step(["serve", "--port", "0"] + options, requests=requests)],
                      files)


def fixture_tables():
    folder = os.path.join(FIXTURES, "issnl")
    return {"zip": os.path.join(folder, "issnltables.zip"),
            "txt": os.path.join(folder, "20261218.ISSN-to-ISSN-L.TXT"),
            "l": os.path.join(folder, "20261218.ISSN-L-to-ISSN.txt"),
            "wrong": os.path.join(folder, "wrong-header.txt")}


def plugin_cases(cat, builds):
    """The tool with the other plug-ins a build makes (its tests' and its
    benchmarks'), where every build at hand has them."""
    others = {"other-interface": "tests/fixtures/libotherinterfaceplugin.so",
              "not-a-plugin": "tests/fixtures/libnotaplugin.so",
              "hand-written-limit": "bench/limit/libhandwrittenlimit.so"}
    texts = TEXTS + corpus()
    for name, relative in others.items():
        if not all(os.path.exists(os.path.join(build, relative)) for build in builds):
            continue
        plugin = ["--plugin", "@BUILD@/" + relative]
        cat.add(f"plugin-{name}-info", plugin + ["info"])
        cat.add(f"plugin-{name}-fix-stdin", plugin + ["fix"], stdin=b"0028-960\n")
        # Only the hand-written plug-in answers: the others are refused.
        commands = ("check", "fix", "explain", "find", "strip", "ean") if "limit" in name else ()
        for command in commands:
            cat.add(f"plugin-{name}-{command}", plugin + ["--tsv", command] + texts)


def cases(inputs, only=None, builds=()):
    """The catalogue; builds: the build dirs it is for (a case that needs a
    file some build lacks is left out)."""
    os.makedirs(inputs, exist_ok=True)
    cat = Catalogue(only)
    tables = fixture_tables()
    usage_cases(cat)
    plugin_cases(cat, builds)
    argument_cases(cat, tables)
    line_cases(cat, inputs, tables)
    record_cases(cat, inputs, tables)
    kbart_cases(cat, inputs, tables)
    marc_cases(cat, inputs, tables)
    finding_cases(cat, tables)
    seed_cases(cat, tables)
    serve_cases(cat, tables)
    if not only or any("index" in o for o in only):
        index_cases(cat, inputs)
    return cat.cases
