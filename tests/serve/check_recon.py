#!/usr/bin/python3
"""issn serve's reconciliation service as OpenRefine uses it, on loopback.

Usage: check_recon.py ISSN_TOOL SCHEMA_DIR TABLE

Two servers, one with the register's table and one without. Batches of ten
queries go on one kept-alive connection as form-encoded POSTs, as
OpenRefine's reconciliation sends them: a query the service cannot answer as
asked gets an empty result (the log saying why) and the others of its batch
their own; each candidate's name says how its ISSN was read, the likelier
reading first. Then data extension with properties the service lacks, the
forms of request a client may send (media types, JSONP errors, preflights,
limits), and previews of ids that are not valid ISSNs. Every answer is
checked against the Reconciliation Service API 0.2's own JSON Schemas.
Exit status 77 (skipped) without python3-jsonschema or the schemas.
"""
import http.client
import json
import os
import sys
import urllib.parse

import serving
from schemas import Schemas

TOOL, SCHEMAS, TABLE = sys.argv[1:4]
valid = Schemas(SCHEMAS).valid

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


with open(os.path.join(SCHEMAS, "examples", "reconciliation-query-batch", "valid",
                       "no-query-string.json")) as f:
    NO_QUERY_STRING = json.load(f)

# Each row: what it shows, the server ("table" or "bare"), one query as
# OpenRefine sends it, and the candidates it must get, best first: (id,
# name, match). The rows of a server go in batches of ten, so a query that
# cannot be answered shares its batch with ones that can.
QUERIES = [
    ("valid as written: its number alone", "bare", {"query": "0028-9604"},
     [("0028-9604", "0028-9604", True)]),
    ("a check character corrected, from what the cell wrote", "bare",
     {"query": "0028-9605"},
     [("0028-9604", "0028-9604 (check character corrected from 0028-9605)", False)]),
    ("corrected in running text", "bare", {"query": "ISSN 0028-9605 (print)"},
     [("0028-9604", "0028-9604 (check character corrected from 0028-9605)", False)]),
    ("a check character added", "bare", {"query": "0028-960"},
     [("0028-9604", "0028-9604 (check character added)", False)]),
    ("seven digits: the lost leading zero ranks first", "bare", {"query": "1406736"},
     [("0140-6736", "0140-6736 (if a leading zero was lost)", False),
      ("1406-7366", "1406-7366 (if the check character was left off)", False)]),
    ("seven digits: the zero first whichever reading the plug-in gives first", "bare",
     {"query": "3161234"},
     [("0316-1234", "0316-1234 (if a leading zero was lost)", False),
      ("3161-2342", "3161-2342 (if the check character was left off)", False)]),
    ("seven digits the register holds with its zero: that reading, its other edition",
     "table", {"query": "1406736"},
     [("0140-6736", "0140-6736 (a leading zero restored; the register holds it)", False),
      ("1474-547X", "1474-547X (the other edition of 0140-6736)", False)]),
    ("the other edition under the ISSN-L", "table", {"query": "0028-0836"},
     [("0028-0836", "0028-0836", True),
      ("1476-4687", "1476-4687 (the other edition of 0028-0836)", False)]),
    ("an ISSN property and no query text", "bare",
     {"properties": [{"pid": "issn", "v": "0028-9604"}]},
     [("0028-9604", "0028-9604", True)]),
    ("Wikidata's ISSN property, a reconciled value", "bare",
     {"query": "", "properties": [{"pid": "P236", "v": {"id": "0028-9605"}}]},
     [("0028-9604", "0028-9604 (check character corrected from 0028-9605)", False)]),
    ("the schema's own example: properties of no ISSN", "bare", NO_QUERY_STRING["q1"], []),
    ("a whole limit written as a float", "table", {"query": "0028-0836", "limit": 1.0},
     [("0028-0836", "0028-0836", True)]),
    ("a limit that is not whole: no candidate", "table",
     {"query": "0028-0836", "limit": 1.5}, []),
    ("a query over 4,096 bytes: no candidate", "bare",
     {"query": "0028-9604 " + "x" * 5000}, []),
    ("a query over 4,096 bytes among registered ones", "table",
     {"query": "1476-4687" + " " * 4096}, []),
]
# What the log must say of the queries answered with no candidate.
LOGGED = ["is longer than 4096 bytes", "a limit that is not a whole number"]

# Each row: the server, the properties asked for 0028-0836, and for each,
# the name its metadata must hold (a part of it) and the values it gets.
EXTENSIONS = [
    ("bare", ["issn-l", "ean13"],
     {"issn-l": ("--table", []), "ean13": ("EAN-13", [{"str": "9770028083002"}])}),
    ("bare", ["registered"], {"registered": ("--table", [])}),
    ("table", ["P123", "issn-l"],
     {"P123": ("ean13, issn-l and registered", []),
      "issn-l": ("ISSN-L", [{"id": "0028-0836", "name": "0028-0836"}])}),
]

servers = {"table": serving.start(TOOL, "--table", TABLE), "bare": serving.start(TOOL)}
connections = {}


def ask(server, method, path, body=None, headers=None):
    """Status, headers and body of one request on the server's one kept-alive
    connection."""
    if server not in connections:
        port = int(servers[server][1].rsplit(":", 1)[1])
        connections[server] = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    connection = connections[server]
    connection.request(method, path, body=body, headers=headers or {})
    answer = connection.getresponse()
    return answer.status, answer.headers, answer.read()


FORM = {"Content-Type": "application/x-www-form-urlencoded; charset=UTF-8"}


def post_form(server, fields, headers=FORM):
    return ask(server, "POST", "/reconcile", urllib.parse.urlencode(fields).encode(), headers)


try:
    for server in servers:
        rows = [row for row in QUERIES if row[1] == server]
        for start in range(0, len(rows), 10):
            batch = rows[start:start + 10]
            queries = {f"q{i}": row[2] for i, row in enumerate(batch)}
            check(valid("reconciliation-query-batch", queries), f"{server}: a batch of the API")
            status, _, body = post_form(server, {"queries": json.dumps(queries)})
            results = json.loads(body) if status == 200 else {}
            check(status == 200 and valid("reconciliation-result-batch", results),
                  f"{server}: the batch answered ({status} {body[:80]!r})")
            for i, (what, _, _, expected) in enumerate(batch):
                got = [(c["id"], c["name"], c["match"])
                       for c in results.get(f"q{i}", {}).get("result", [])]
                check(got == expected, f"{what}: {got} where {expected} belongs")
                scores = [c["score"] for c in results.get(f"q{i}", {}).get("result", [])]
                check(scores == sorted(scores, reverse=True), f"{what}: best first {scores}")

    for server, asked, expected in EXTENSIONS:
        extend = {"ids": ["0028-0836"], "properties": [{"id": p} for p in asked]}
        status, _, body = post_form(server, {"extend": json.dumps(extend)})
        answer = json.loads(body) if status == 200 else {}
        check(status == 200 and valid("data-extension-response", answer),
              f"{server} extend {asked}: answered ({status} {body[:80]!r})")
        names = {m["id"]: m["name"] for m in answer.get("meta", [])}
        row = answer.get("rows", {}).get("0028-0836", {})
        for prop, (name, values) in expected.items():
            check(name in names.get(prop, ""), f"{server} {prop}: named {names.get(prop)!r}")
            check(row.get(prop) == values, f"{server} {prop}: {row.get(prop)} for {values}")

    one = json.dumps({"q0": {"query": "0028-9604"}})
    # Each row: what it shows, the request (method, path, body, headers), and
    # what the answer must be: its status, a header (name, part of its
    # value) or None, and a part of its body.
    REQUESTS = [
        ("a form's media type in capitals", "POST", "/reconcile",
         urllib.parse.urlencode({"queries": one}).encode(),
         {"Content-Type": "Application/X-WWW-Form-Urlencoded"}, 200, None, b'"q0"'),
        ("a JSONP error is wrapped", "GET",
         "/reconcile?" + urllib.parse.urlencode({"queries": "{not", "callback": "cb"}),
         None, {}, 200, ("Content-Type", "javascript"), b'/**/cb({"error":'),
        ("a JSONP batch that is no batch is wrapped", "GET",
         "/reconcile?" + urllib.parse.urlencode({"queries": "[1]", "callback": "jQuery1_2"}),
         None, {}, 200, None, b'/**/jQuery1_2({"error":'),
        ("a JSONP property limit that is no number is wrapped", "GET",
         "/reconcile/properties?limit=x&callback=cb", None, {}, 200, None, b'/**/cb({"error":'),
        ("without JSONP an error stays a 400", "GET",
         "/reconcile?" + urllib.parse.urlencode({"queries": "{not"}), None, {}, 400, None,
         b'"error"'),
        ("the preflight allows what OpenRefine and the testbench send", "OPTIONS",
         "/reconcile", None,
         {"Origin": "http://127.0.0.1:3333", "Access-Control-Request-Method": "POST",
          "Access-Control-Request-Headers": "x-requested-with,content-type"},
         204, ("Access-Control-Allow-Headers", "X-Requested-With"), b""),
        ("properties up to the limit", "GET", "/reconcile/properties?type=issn&limit=1", None,
         {}, 200, None, b'"properties":[{"description":"the bar code'),
        ("a preview of an id that is not a valid ISSN says so", "GET",
         "/reconcile/preview?id=0028-9605", None, {}, 200, None, b"0028-9605: not a valid ISSN"),
        ("a preview of a valid ISSN", "GET", "/reconcile/preview?id=0028-0836", None, {}, 200,
         None, b"a valid ISSN; ISSN-L 0028-0836"),
    ]
    for what, method, path, body, headers, status, header, part in REQUESTS:
        got, answer_headers, answer = ask("table", method, path, body, headers)
        check(got == status and part in answer, f"{what}: {got} {answer[:100]!r}")
        if header:
            check(header[1].lower() in (answer_headers.get(header[0]) or "").lower(),
                  f"{what}: {header[0]}: {answer_headers.get(header[0])}")
    _, _, body = ask("table", "GET", "/reconcile/properties?type=issn&limit=1")
    proposal = json.loads(body)
    check(len(proposal["properties"]) == 1
          and valid("data-extension-property-proposal", proposal), "one property for limit=1")
    _, _, body = ask("table", "GET", "/reconcile/preview?id=0028-9605")
    check(b"ISSN-L" not in body and b"0028-9604" not in body,
          "the preview of an invalid id shows no other ISSN's card")
finally:
    for connection in connections.values():
        connection.close()
    logs = ""
    for process, _ in servers.values():
        process.terminate()
        logs += process.communicate(timeout=30)[1]

for said in LOGGED:
    check(said in logs, f"the log says why a query got no candidate ({said})")
check("P123" in logs and "--table" in logs, "the log says which properties have no value")

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("issn serve: the reconciliation service answered every query as expected")
