#!/usr/bin/python3
"""issn serve as OpenRefine and scripts reach it, on loopback.

Usage: check_serve.py ISSN_TOOL SCHEMA_DIR TABLE [--no-memory-check]

Starts 'issn serve --port 0 --table TABLE', and checks what it answers
against the Reconciliation Service API 0.2's own JSON Schemas in SCHEMA_DIR
(../shared/reconciliation/0.2: schemas/ and examples/), with requests built
as OpenRefine sends them (form-encoded queries and extend, JSONP); then the
JSON API; then bad input, each a clear 4xx with the server going on; then a
bounded flood of 200 clients and 10,000 requests, every answer right and
memory flat. Exit status 77 (skipped) without python3-jsonschema or the
schemas.
"""
import concurrent.futures
import glob
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import urllib.error
import urllib.parse
import urllib.request

import serving
from schemas import Schemas

TOOL, SCHEMAS, TABLE = sys.argv[1:4]
MEMORY_CHECK = "--no-memory-check" not in sys.argv[4:]
schemas = Schemas(SCHEMAS)
validator, valid = schemas.validator, schemas.valid

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


# The set-up first: the specification's own examples, valid and invalid.
for folder in glob.glob(os.path.join(SCHEMAS, "examples", "*")):
    name = os.path.basename(folder)
    if name not in schemas:
        continue
    for path in glob.glob(os.path.join(folder, "valid", "*.json")):
        with open(path) as f:
            check(valid(name, json.load(f)), f"the example {path} is valid")
    for path in glob.glob(os.path.join(folder, "invalid", "*.json")):
        with open(path) as f:
            check(bool(list(validator(name).iter_errors(json.load(f)))),
                  f"the example {path} is refused")

# Its runs' folders go to a temporary folder of the test's own, which must
# be empty once the server has stopped.
work = tempfile.mkdtemp(prefix="check-serve-")
server, base = serving.start(TOOL, "--table", TABLE, "--ocr", temporary=work)


def request(path, data=None, method=None, headers=None):
    """Status, headers and body of one request."""
    body = urllib.parse.urlencode(data).encode() if isinstance(data, dict) else data
    asked = urllib.request.Request(base + path, data=body, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(asked, timeout=30) as answer:
            return answer.status, answer.headers, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read()


def rss_kb():
    with open(f"/proc/{server.pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


try:
    # The manifest.
    status, headers, body = request("/reconcile")
    manifest = json.loads(body)
    check(status == 200 and valid("manifest", manifest), "the manifest is valid")
    check("0.2" in manifest["versions"], "the manifest speaks 0.2")
    check(headers.get("Access-Control-Allow-Origin") == "*", "CORS on the manifest")
    # The batch size it announces fits its limits: so many queries of the
    # longest texts, each byte a control character JSON escapes, are one
    # batch it answers.
    size = manifest.get("batchSize", 0)
    longest = {f"q{i}": {"query": "\x01" * 4096, "type": "issn"} for i in range(size)}
    status, _, body = request("/reconcile", {"queries": json.dumps(longest)})
    check(size >= 10 and status == 200 and len(json.loads(body)) == size,
          f"a batch of the announced size ({size}) of the longest queries answered ({status})")

    # Messy cells, as OpenRefine sends them: a form field of a POST.
    cells = ["0028-9604", "ISSN 0028-9604", "0028-960", "0028-9605", "1406736",
             "0028-0836 = 1476-4687", "0000-0000", "", "no number", "1476-4687",
             "0028-960x ", "3161234", "0O28-96O4"]
    queries = {f"q{i}": {"query": text} for i, text in enumerate(cells)}
    queries["q20"] = {"query": "0028-9604", "type": "issn", "limit": 1}
    check(valid("reconciliation-query-batch", queries), "the batch is as OpenRefine sends it")
    for method in ("POST", "GET"):
        if method == "POST":
            status, headers, body = request("/reconcile", {"queries": json.dumps(queries)})
        else:
            status, headers, body = request(
                "/reconcile?" + urllib.parse.urlencode({"queries": json.dumps(queries)}))
        results = json.loads(body)
        check(status == 200 and valid("reconciliation-result-batch", results),
              f"the results of a {method} are valid")
        check(sorted(results) == sorted(queries), f"{method}: keyed as the queries")
    first = {key: value["result"] for key, value in results.items()}
    check(first["q0"][0]["id"] == "0028-9604" and first["q0"][0]["match"], "valid: a match")
    check(first["q1"][0]["match"] and first["q1"][0]["id"] == "0028-9604", "cleaned: a match")
    check(not first["q2"][0]["match"] and "completed" in first["q2"][0]["description"],
          "completed: a candidate, no match, the reason")
    check(not first["q3"][0]["match"] and first["q3"][0]["id"] == "0028-9604",
          "corrected: a candidate, no match")
    check([c["id"] for c in first["q4"]] == ["0140-6736", "1474-547X"]
          and not first["q4"][0]["match"] and "register" in first["q4"][0]["description"],
          "ambiguous, one reading registered: it, then its other edition")
    check(sorted(c["id"] for c in first["q5"][:2]) == ["0028-0836", "1476-4687"],
          "several: each ISSN")
    check(first["q6"] == [] and first["q7"] == [] and first["q8"] == [],
          "a placeholder, nothing, or no number: no candidate")
    check([c["id"] for c in first["q9"]] == ["1476-4687", "0028-0836"]
          and first["q9"][1]["score"] < first["q9"][0]["score"],
          "the register's other ISSN of its ISSN-L, a lower candidate")
    check(first["q10"][0]["id"] == "0028-9604", "a lower-case x and a blank")
    check([c["id"] for c in first["q11"]] == ["0316-1234", "3161-2342"]
          and not first["q11"][0]["match"], "ambiguous: both readings, the lost zero first")
    check(len(first["q20"]) == 1, "the query's limit")
    check(first["q12"][0]["id"] == "0028-9604" and not first["q12"][0]["match"]
          and first["q12"][0]["description"].startswith("misread"),
          "--ocr: a misread number, a candidate without a match")

    # JSONP, as older clients ask.
    status, headers, body = request("/reconcile?" + urllib.parse.urlencode(
        {"queries": json.dumps({"q0": {"query": "0028-9604"}}), "callback": "jQuery123_456"}))
    text = body.decode()
    check(status == 200 and text.startswith("/**/jQuery123_456(") and text.endswith(");"),
          "JSONP wraps the answer")
    inner = json.loads(text[len("/**/jQuery123_456("):-2])
    check(valid("reconciliation-result-batch", inner), "JSONP's answer is valid")
    status, _, _ = request("/reconcile?callback=alert(1)//")
    check(status == 400, "a callback that is no function's name is refused")

    # Data extension: properties proposed, then fetched.
    status, _, body = request("/reconcile/properties?type=issn")
    proposal = json.loads(body)
    check(status == 200 and valid("data-extension-property-proposal", proposal),
          "the property proposal is valid")
    check({p["id"] for p in proposal["properties"]} == {"ean13", "issn-l", "registered"},
          "ISSN-L, registered and EAN-13 proposed")
    extend = {"ids": ["1476-4687", "2434-561X"],
              "properties": [{"id": "issn-l"}, {"id": "registered"}, {"id": "ean13"}]}
    check(valid("data-extension-query", extend), "the extension query is as OpenRefine sends it")
    status, _, body = request("/reconcile", {"extend": json.dumps(extend)})
    extended = json.loads(body)
    check(status == 200 and valid("data-extension-response", extended),
          "the extension response is valid")
    rows = extended["rows"]
    check(rows["1476-4687"]["issn-l"] == [{"id": "0028-0836", "name": "0028-0836"}],
          "the ISSN-L of an online edition")
    check(rows["1476-4687"]["registered"] == [{"str": "yes"}]
          and rows["2434-561X"]["registered"] == [{"str": "no"}], "registered or not")
    check(rows["1476-4687"]["ean13"] == [{"str": "9771476468007"}], "the EAN-13")
    status, _, body = request("/reconcile/preview?id=0028-0836")
    check(status == 200 and b"ISSN 0028-0836" in body and b"ISSN-L 0028-0836" in body,
          "the preview card")

    # The JSON API.
    status, _, body = request("/api/fix", json.dumps({"texts": ["ISSN 0028-960", "junk"]}).encode())
    answers = json.loads(body)["answers"]
    check(status == 200 and answers[0]["answer"] == "0028-9604"
          and answers[0]["outcome"] == "completed" and answers[1]["outcome"] == "none",
          "/api/fix answers as fix does")
    for path, text, word in (("/api/check", "0028-9604", "valid"),
                             ("/api/explain", "0028-9605", "wrong check character 5: expected 4")):
        status, _, body = request(path, json.dumps([text]).encode())
        check(status == 200 and json.loads(body)["answers"][0]["answer"] == word,
              f"{path} answers as the command does")

    # Whole files, as the command line answers them, byte for byte.
    here = os.path.dirname(os.path.abspath(__file__))
    fixtures = os.path.join(here, "..", "fixtures")
    csv = b"title,issn\r\nNature,0028-0836\r\nThe Lancet,\"ISSN 0140-673\"\r\nJunk,xyz\r\n"
    kbart = os.path.join(fixtures, "kbart", "Northwind_Global_AllJournals_2026-11-01.txt")
    with open(kbart, "rb") as f:
        kbart_bytes = f.read()
    runs = [("command=fix&format=csv&column=issn", csv, ["--csv", "fix", "--column", "issn"],
             "answered", None),
            ("command=check", b"0028-9604\n0028-9605\n", ["check"], "answered", None),
            ("command=fix&no-correct=1", b"0028-9604\n0028-9605\n", ["fix", "--no-correct"],
             "answered", None),
            # A European spreadsheet's export, read with the options the page offers.
            ("command=fix&format=csv&column=issn&delimiter=%3B&encoding=windows-1252&reasons=1",
             "titre;issn\r\nCafé Revue;0028-960\r\nNature;0028-0836\r\n".encode("cp1252"),
             ["--csv", "fix", "--column", "issn", "--delimiter=;", "--encoding=windows-1252",
              "--reasons"], "answered", None),
            ("command=fix&format=tsv&column=1&column=3&name=print&name=online",
             b"issn\ttitle\tissn\n0028-960\tNews\t2163-0275\n",
             ["--tsv-in", "fix", "--column", "1", "--column", "3", "--name", "print", "--name",
              "online"], "answered", None),
            ("command=kbart&fix=1&fix-complete=1", kbart_bytes,
             ["kbart", "--fix-complete"], "report", "mended")]
    has_marc = subprocess.run([TOOL, "help", "marc"], capture_output=True, text=True)
    if "without YAZ" not in has_marc.stdout:
        with open(os.path.join(fixtures, "serials.xml"), "rb") as f:
            serials = f.read()
        runs.append(("command=marc&fix=1", serials, ["marc"], "report", "mended"))
        runs.append(("command=marc&fix=1&fix-split=1&fix-link=1&fix-complete=1", serials,
                     ["marc", "--fix-split", "--fix-link", "--fix-complete"], "report", "mended"))
    for query, data, arguments, output, mended in runs:
        status, _, body = request("/api/run?" + query, data)
        answer = json.loads(body)
        expected_mended = os.path.join(work, "expected-mended")
        command = [TOOL, "--table", TABLE] + arguments
        if mended:
            command[4:4] = ["--fix", expected_mended]
        expected = subprocess.run(command + ["-"], input=data, capture_output=True)
        check(status == 200 and answer["status"] == expected.returncode,
              f"/api/run?{query}: the command line's exit status")
        _, _, got = request(answer["files"][output])
        check(got == expected.stdout, f"/api/run?{query}: {output} as the command line's")
        summary = expected.stderr.decode("utf-8", "replace").strip().splitlines()[-1]
        # Each count as JSON is one the summary says in words; marc's and
        # kbart's summaries count subfields and identifiers by problem.
        counts = answer["counts"]
        said = counts["problems"] + counts["besides"]
        for column in counts["columns"]:
            prefix = f"{column['name']}: " if len(counts["columns"]) > 1 else ""
            if counts["unit"] == "records" and not counts["problems"]:
                said += column["outcomes"]
                check(prefix + f"{column['outcomes'][0]['count']} " in summary,
                      f"/api/run?{query}: column {column['name']} as the summary says it")
            if "register" in column and not counts["problems"]:
                said.append({"count": column["register"]["registered"], "kind": "registered"})
                said.append({"count": column["register"]["unregistered"], "kind": "unregistered"})
        missing = [c for c in said if f"{c['count']} {c['kind']}" not in summary]
        check(counts["status"] == expected.returncode
              and summary.split(": ", 1)[1].startswith(f"{counts['read']} {counts['unit'][:-1]}")
              and not missing,
              f"/api/run?{query}: the counts as JSON are the summary's ({missing}; {summary})")
        if mended:
            _, _, got = request(answer["files"][mended])
            with open(expected_mended, "rb") as f:
                check(got == f.read(), f"/api/run?{query}: mended as the command line's")
            os.remove(expected_mended)
    status, _, body = request("/api/run?command=fix&format=csv&column=nope", csv)
    check(status == 200 and json.loads(body)["status"] == 2
          and "no column 'nope'" in json.loads(body)["summary"], "a column the file lacks")
    for query, expected in (("command=rm", 400), ("command=fix&format=csv", 400),
                            ("command=fix&format=xls&column=a", 400),
                            ("command=check&delimiter=%3B", 400),
                            ("command=check&no-correct=1", 400),
                            ("command=fix&format=csv&column=a&reasons=yes", 400),
                            ("command=fix&format=csv&column=a&delimiter=%01", 400),
                            ("command=fix&format=csv&column=a&name=x&name=y", 400),
                            ("command=marc&fix-complete=1", 400),
                            ("command=kbart&fix=1&fix-split=1", 400)):
        status, _, body = request("/api/run?" + query, b"x")
        check(status == expected and "error" in json.loads(body), f"/api/run?{query} refused")
    # A file that is not what it says: an image as MARC records, as KBART.
    image = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 8
    for query in ("command=marc&fix=1", "command=kbart", "command=fix&format=csv&column=issn"):
        status, _, body = request("/api/run?" + query, image)
        answer = json.loads(body)
        check(status == 200 and answer["status"] in (1, 2) and answer["summary"],
              f"/api/run?{query} of an image: the program's word on it ({answer.get('summary')})")
    status, _, _ = request("/api/files/999/answered")
    check(status == 404, "a file of no run")
    status, _, _ = request("/api/files/1/../../etc/passwd")
    check(status in (400, 404), "a file outside the runs")

    # Bad input: a clear 4xx, a JSON message, and the server goes on.
    bad = [
        ("/reconcile", {"queries": "{not json"}, 400),
        ("/reconcile", {"queries": "[1, 2]"}, 400),
        ("/reconcile", {"queries": json.dumps({"q0": {"text": "0028-9604"}})}, 400),
        ("/reconcile", {"extend": json.dumps({"ids": ["0028-9604"]})}, 400),
        ("/reconcile", {"extend": json.dumps({"ids": ["0028-9604"],
                                              "properties": [{"title": "issn-l"}]})}, 400),
        ("/api/fix", b"{\"texts\": [1]}", 400),
        ("/api/fix", b"\xff\xfe not json", 400),
        ("/no/such/page", None, 404),
        ("/reconcile/preview", None, 400),
    ]
    for path, data, expected in bad:
        status, headers, body = request(path, data)
        cors = "*" if path.startswith("/reconcile") else None
        check(status == expected and "error" in json.loads(body)
              and headers.get("Access-Control-Allow-Origin") == cors,
              f"{path} {str(data)[:40]}: {expected} with a message")
    too_many = {f"q{i}": {"query": "0028-9604"} for i in range(50001)}
    status, _, body = request("/reconcile", {"queries": json.dumps(too_many)})
    check(status == 400 and "at most" in json.loads(body)["error"], "a batch past the limit")
    status, _, body = request("/api/fix", b"[" + b"\"0028-9604\"," * ((17 << 20) // 12) + b"\"\"]")
    check(status == 413, "a body past 16 MiB is refused")
    status, _, body = request("/reconcile", b"x", method="GET")
    check(status == 400, "a GET with a body is refused")
    for raw in (b"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n",
                b"POST /reconcile HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nqueries=",
                b"GET /reconcile HTTP/1.1\r\nHo"):
        with socket.create_connection(("127.0.0.1", int(base.rsplit(":", 1)[1])), timeout=30) as s:
            s.sendall(raw)
            s.shutdown(socket.SHUT_WR)
            answer = s.recv(65536)
        check(b"passwd" not in answer.split(b"\r\n\r\n", 1)[-1] or b"404" in answer,
              f"a raw request {raw[:30]!r} reads no file")
    status, _, _ = request("/reconcile")
    check(status == 200, "the server goes on after requests cut off halfway")

    # A bounded flood: 200 clients, 10,000 requests, every answer right.
    before = rss_kb()
    batch = {"q0": {"query": "0028-960"}, "q1": {"query": "ISSN 1476-4687"}}

    def one(i):
        status, _, body = request("/reconcile", {"queries": json.dumps(batch)})
        results = json.loads(body)
        return (status == 200 and results["q0"]["result"][0]["id"] == "0028-9604"
                and results["q1"]["result"][0]["id"] == "1476-4687")

    with concurrent.futures.ThreadPoolExecutor(max_workers=200) as pool:
        right = sum(pool.map(one, range(10000)))
    after = rss_kb()
    check(right == 10000, f"every answer of the flood right ({right} of 10,000)")
    if MEMORY_CHECK:
        check(after - before < 32 * 1024,
              f"memory flat through the flood ({before} kB, then {after} kB)")
    print(f"flood: 10,000 requests from 200 clients, {right} right; {before} kB before, {after} kB after")
finally:
    server.send_signal(signal.SIGTERM)
    try:
        status = server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        server.kill()
        status = None
    check(status == 0, f"SIGTERM stops the server cleanly (exit {status})")
    left = [os.path.join(root, name) for root, _, names in os.walk(work) for name in names]
    check(not [name for name in left if "issn-serve-" in name], f"the runs' files removed ({left})")
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("issn serve: every answer as expected")
