#!/usr/bin/python3
"""issn serve's reconciliation answers for cells of two numbers, other
identifiers' numbers and the forms exports give an ISSN, on loopback.

Usage: check_pairs.py ISSN_TOOL

No candidate is matched that is one of two numbers in the cell, nor one
after another identifier's label: OpenRefine links a matched candidate.
"""
import json
import sys
import urllib.parse
import urllib.request

import serving

TOOL = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


# Each cell, and the candidates it must get: (id, matched), best first.
cells = {
    "1911-2017, 1911-2025": [("1911-2017", False), ("1911-2025", False)],
    "0028-960; 1476-4687": [("0028-9604", False), ("1476-4687", False)],
    "p-ISSN 0028-960 e-ISSN 1476-4687": [("0028-9604", False), ("1476-4687", False)],
    "1911-2017 = 1476-4687": [("1911-2017", False), ("1476-4687", False)],
    "0028-0837; 1476-4687": [("0028-0836", False), ("1476-4687", False)],
    "OCLC 00289604": [],
    "WorldCat 00289604": [],
    "PMID: 00289604": [],
    "978-0-306-40615-7": [],
    "1.4764687E+07": [("1476-4687", True)],
    "9770028960006": [("0028-9604", True)],
    "https://portal.issn.org/resource/ISSN/0028-9604": [("0028-9604", True)],
}

server, base = serving.start(TOOL)
try:
    queries = {f"q{i}": {"query": text} for i, text in enumerate(cells)}
    body = urllib.parse.urlencode({"queries": json.dumps(queries)}).encode()
    with urllib.request.urlopen(base + "/reconcile", data=body, timeout=30) as answer:
        results = json.loads(answer.read())
    for i, (text, expected) in enumerate(cells.items()):
        got = [(c["id"], c["match"]) for c in results[f"q{i}"]["result"]]
        check(got == expected, f"{text!r}: {got} where {expected} belongs")
finally:
    server.terminate()
    server.wait(timeout=30)

if failures:
    sys.exit(1)
print("all checks passed")
