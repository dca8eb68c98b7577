#!/usr/bin/python3
"""issn serve --titles: the reconciliation service's type serial, on loopback.

Usage: check_titles.py ISSN_TOOL SCHEMA_DIR TABLE

A provider's KBART list and a library's CSV holdings export, shaped as such
files are: a title two serials carry (Meta), a print and an online edition
listed apart (The Lancet), diacritics dropped in one list, a subtitle in one
list only, a serial without an ISSN. Two servers over them, one with the
register's table and one without, and a third without title lists: title
queries answered as issn title answers the same records (match, candidates,
none), properties narrowing a shared title, ISSN texts answered as without
title lists, start-up errors, previews, property proposals and data
extension; every document checked against the Reconciliation Service API
0.2's own JSON Schemas. Then a bounded burst of title queries from several
threads, each answer the same as asked alone. Exit status 77 (skipped)
without python3-jsonschema or the schemas.
"""
import csv
import http.client
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

import serving
from schemas import Schemas

TOOL, SCHEMAS, TABLE = sys.argv[1:4]
valid = Schemas(SCHEMAS).valid

failures = []

probe = subprocess.run([TOOL, "serve", "--port", "0", "--titles", "/nonexistent/list.txt"],
                       capture_output=True, text=True, timeout=60)
if "built without title" in probe.stderr:
    print("issn was built without title: not run")
    sys.exit(77)


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


KBART_HEADER = ("publication_title\tprint_identifier\tonline_identifier\tdate_first_issue_online\t"
                "num_first_vol_online\tnum_first_issue_online\tdate_last_issue_online\t"
                "num_last_vol_online\tnum_last_issue_online\ttitle_url\tfirst_author\ttitle_id\t"
                "embargo_info\tcoverage_depth\tnotes\tpublisher_name\tpublication_type\t"
                "date_monograph_published_print\tdate_monograph_published_online\t"
                "monograph_volume\tmonograph_edition\tfirst_editor\t"
                "parent_publication_title_id\tpreceding_publication_title_id\taccess_type\n")


def kbart_row(title, print_issn, online_issn, first, publisher):
    fields = [title, print_issn, online_issn, first] + [""] * 11 + [publisher, "serial"]
    return "\t".join(fields + [""] * 7 + ["P"]) + "\n"


# A provider's list: Meta is two journals; The Lancet's print and online
# editions are rows of their own.
KBART = KBART_HEADER + "".join([
    kbart_row("Nature", "0028-0836", "1476-4687", "1997-01-01", "Springer Nature"),
    kbart_row("Meta", "0026-0452", "1492-1421", "1955-01-01",
              "Les Presses de l'Université de Montréal"),
    kbart_row("Meta", "1866-9085", "", "2009-01-01", "Universität Hamburg"),
    kbart_row("The Lancet", "0140-6736", "", "1823-10-05", "Elsevier"),
    kbart_row("The Lancet", "", "1474-547X", "1996-01-01", "Elsevier"),
    kbart_row("Revue d'économie politique", "0373-2630", "2105-2883", "2002-01-01", "Dalloz"),
    kbart_row("Annals of Mathematics", "0003-486X", "1939-8980", "1884-01-01",
              "Princeton University"),
    kbart_row("Journal of Chemical Physics", "0021-9606", "1089-7690", "1933-01-01",
              "AIP Publishing"),
    kbart_row("R&D Management", "0033-6807", "1467-9310", "1970-10-01", "Wiley"),
])
# A library's holdings, exported without diacritics, one title with its
# subtitle, a newsletter with no ISSN.
HOLDINGS = ("Title,ISSN,eISSN,Publisher\r\n"
            "\"Revue d'economie politique\",0373-2630,2105-2883,Dalloz\r\n"
            "\"Annals of Mathematics: Second Series\",0003-486X,,Princeton University\r\n"
            "Chemical Physics,0301-0104,1873-4421,Elsevier\r\n"
            "Friends of the Library Newsletter,,,Friends of the Library\r\n")
# A CSV that is no title list.
NO_TITLES = "ISSN,Holdings\r\n0028-0836,1990-\r\n"
# A consortium's list whose columns have no usual names.
NAMED = ("Zeitschrift,Druck,Online\r\n"
         "Zeitschrift für Physik,0044-3328,1434-601X\r\n")

work = tempfile.mkdtemp(prefix="check_titles.")
os.environ["XDG_CACHE_HOME"] = os.path.join(work, "cache")
KBART_PATH = os.path.join(work, "Provider_Global_AllJournals_2026-12-01.txt")
HOLDINGS_PATH = os.path.join(work, "holdings.csv")
NAMED_PATH = os.path.join(work, "konsortium.csv")
for path, text in [(KBART_PATH, KBART), (HOLDINGS_PATH, HOLDINGS),
                   (os.path.join(work, "notitles.csv"), NO_TITLES), (NAMED_PATH, NAMED)]:
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)
LISTS = ["--titles", KBART_PATH, "--titles", HOLDINGS_PATH]
# Each server's arguments: "plain" has no title lists.
ARGUMENTS = {"table": ["--table", TABLE, *LISTS], "bare": LISTS, "plain": [],
             "named": ["--titles", NAMED_PATH, "--title-column", "Zeitschrift",
                       "--issn-column", "Druck", "--issn-column", "Online"]}
KBART_NAME = os.path.basename(KBART_PATH)

# Each row: what it shows, the arguments, and a part of what it says.
START_ERRORS = [
    ("a list that is not there", ["--titles", os.path.join(work, "missing.txt")],
     "cannot use the title list '" + os.path.join(work, "missing.txt") + "': No such file"),
    ("a CSV without a title column", ["--titles", os.path.join(work, "notitles.csv")],
     "cannot use the title list"),
    ("a list named twice, one missing", LISTS + ["--titles", work + "/gone.csv"],
     "gone.csv"),
]
for what, arguments, said in START_ERRORS:
    run = subprocess.run([TOOL, "serve", "--port", "0", *arguments], capture_output=True,
                         text=True, timeout=60)
    check(run.returncode != 0 and said in run.stderr and "serving" not in run.stderr,
          f"start-up error, {what}: {run.returncode} {run.stderr!r}")

LANCET = "The Lancet (0140-6736)"
META_MONTREAL = ("0026-0452", "Meta (0026-0452; 1492-1421)")
META_HAMBURG = ("1866-9085", "Meta (1866-9085)")
# Each row: what it shows, the server ("table", "bare" or "plain", which has
# no title lists), "title" where issn title must answer it alike, one query
# as OpenRefine sends it, and the candidates it must get, in order: (id,
# name, match).
QUERIES = [
    ("one serial carries the title: a match", "bare", "title", {"query": "Nature"},
     [("0028-0836", "Nature (0028-0836; 1476-4687)", True)]),
    ("diacritics dropped in one list: the same serial", "bare", "title",
     {"query": "Revue d'economie politique"},
     [("0373-2630", "Revue d'économie politique (0373-2630; 2105-2883)", True)]),
    ("a subtitle one list has and the other lacks", "bare", "title",
     {"query": "Annals of Mathematics"},
     [("0003-486X", "Annals of Mathematics (0003-486X; 1939-8980)", True)]),
    ("a title two serials carry: candidates, no match", "bare", "title", {"query": "Meta"},
     [META_MONTREAL + (False,), META_HAMBURG + (False,)]),
    ("the issn property names one of them", "bare", "title",
     {"query": "Meta", "properties": [{"pid": "issn", "v": "1866-9085"}]},
     [META_HAMBURG + (True,), META_MONTREAL + (False,)]),
    ("the issn property read as fix reads a cell", "bare", "title",
     {"query": "Meta", "properties": [{"pid": "issn", "v": ["ISSN 1866-9085 (print)"]}]},
     [META_HAMBURG + (True,), META_MONTREAL + (False,)]),
    ("an issn property fix corrects is a guess: it narrows nothing", "bare", "title",
     {"query": "Meta", "properties": [{"pid": "issn", "v": "1866-9086"}]},
     [META_MONTREAL + (False,), META_HAMBURG + (False,)]),
    ("an issn property of two ISSNs, print and online, narrows", "bare", "title",
     {"query": "Meta", "properties": [{"pid": "issn", "v": "0026-0452; 1492-1421"}]},
     [META_MONTREAL + (True,), META_HAMBURG + (False,)]),
    ("an issn property fix completes narrows nothing either", "bare", "title",
     {"query": "Meta", "properties": [{"pid": "issn", "v": "1866-908"}]},
     [META_MONTREAL + (False,), META_HAMBURG + (False,)]),
    ("an issn property that is no ISSN narrows nothing", "bare", "title",
     {"query": "Meta", "properties": [{"pid": "issn", "v": "applied for"}]},
     [META_MONTREAL + (False,), META_HAMBURG + (False,)]),
    ("the publisher names one", "bare", "title",
     {"query": "Meta", "properties": [{"pid": "Publisher", "v": "Universität Hamburg"}]},
     [META_HAMBURG + (True,), META_MONTREAL + (False,)]),
    ("the year, a number, names one", "table", "title",
     {"query": "Meta", "properties": [{"pid": "year", "v": 1960}]},
     [META_MONTREAL + (True,), META_HAMBURG + (False,)]),
    ("a property a title is not narrowed by is set aside", "bare", "title",
     {"query": "Meta", "properties": [{"pid": "P123", "v": "x"}]},
     [META_MONTREAL + (False,), META_HAMBURG + (False,)]),
    ("a misspelt title: a candidate", "bare", "title",
     {"query": "Jounral of Chemical Physics"},
     [("0021-9606", "Journal of Chemical Physics (0021-9606; 1089-7690)", False)]),
    ("no title alike: none", "bare", "title", {"query": "Journal of Unwritten Results"}, []),
    ("typed serial, a limit", "bare", "title",
     {"query": "Meta", "type": "serial", "limit": 1}, [META_MONTREAL + (False,)]),
    ("editions listed apart: two serials without the table", "bare", "title",
     {"query": "The Lancet"},
     [("0140-6736", LANCET, False), ("1474-547X", "The Lancet (1474-547X)", False)]),
    ("editions listed apart: one serial under their ISSN-L", "table", "title",
     {"query": "The Lancet"}, [("0140-6736", LANCET, True)]),
    ("a serial without an ISSN: its number in its list", "bare", "title",
     {"query": "Friends of the Library Newsletter"},
     [("serial:2:4", "Friends of the Library Newsletter", True)]),
    ("a title with an ampersand", "table", "title", {"query": "R&D Management"},
     [("0033-6807", "R&D Management (0033-6807; 1467-9310)", True)]),
    ("an ISSN of no type stays an ISSN", "bare", "issn", {"query": "0028-0836"},
     [("0028-0836", "0028-0836", True)]),
    ("an ISSN typed serial is no title", "bare", "issn",
     {"query": "0028-0836", "type": "serial"}, []),
    ("a title typed issn gets no candidate", "bare", "issn",
     {"query": "Nature", "type": "issn"}, []),
    ("columns named on the command line", "named", "title",
     {"query": "Zeitschrift fur Physik"},
     [("0044-3328", "Zeitschrift für Physik (0044-3328; 1434-601X)", True)]),
    ("without title lists a title gets none", "plain", "issn", {"query": "Nature"}, []),
    ("without title lists type serial gets none", "plain", "issn",
     {"query": "Nature", "type": "serial"}, []),
]
# What the log must say of the query with a property set aside.
LOGGED = "properties a title is not narrowed by (P123"

# ISSN queries answered byte for byte as by a server without title lists.
ISSN_QUERIES = {"q0": {"query": "0028-9605"}, "q1": {"query": "1406736"},
                "q2": {"query": "ISSN 0028-9605 (print)", "limit": 1},
                "q3": {"properties": [{"pid": "issn", "v": "0028-9604"}]},
                "q4": {"query": "0028-0836", "type": "issn"}, "q5": {"query": ""}}

# Each row: the server, an id, parts its preview card must show and parts it
# must not.
PREVIEWS = [
    ("table", "0140-6736",
     ["<strong>The Lancet</strong>", "0140-6736 (print); 1474-547X (online); ISSN-L 0140-6736",
      "Elsevier", f"{KBART_NAME}, line 5; {KBART_NAME}, line 6"], []),
    ("bare", "0373-2630",
     ["Revue d&#39;économie politique", "also: Revue d&#39;economie politique",
      "0373-2630 (print); 2105-2883 (online)", "holdings.csv, line 2"], ["ISSN-L"]),
    ("table", "0033-6807", ["<title>R&amp;D Management</title>"], ["R&D"]),
    ("table", "0140-6730", ["0140-6730: not a valid ISSN"], ["The Lancet"]),
    ("bare", "serial:2:4", ["Friends of the Library Newsletter", "no ISSN"], []),
    ("bare", "0028-9604", ["ISSN 0028-9604", "a valid ISSN"], ["from "]),
    ("bare", "serial:2:3", ["not a valid ISSN"], ["Chemical Physics"]),
]

SERIAL_PROPERTIES = ["title", "print-issn", "online-issn", "issn-l", "publisher"]
# Each row: the server, the properties its proposal for serials offers.
PROPOSALS = [("table", SERIAL_PROPERTIES),
             ("bare", [p for p in SERIAL_PROPERTIES if p != "issn-l"])]
# Each row: the server, the ids, the properties asked, and the values each
# id must get ({id: {property: values}}); metadata names that must hold a
# part ({property: part}).
EXTENSIONS = [
    ("table", ["0140-6736", "1474-547X", "serial:2:4", "0028-9604"], SERIAL_PROPERTIES + ["ean13"],
     {"0140-6736": {"title": [{"str": "The Lancet"}], "print-issn": [{"str": "0140-6736"}],
                    "online-issn": [{"str": "1474-547X"}],
                    "issn-l": [{"id": "0140-6736", "name": "0140-6736"}],
                    "publisher": [{"str": "Elsevier"}], "ean13": [{"str": "9770140673006"}]},
      "1474-547X": {"print-issn": [{"str": "0140-6736"}], "online-issn": [{"str": "1474-547X"}]},
      "serial:2:4": {"title": [{"str": "Friends of the Library Newsletter"}], "print-issn": [],
                     "issn-l": [], "ean13": []},
      "0028-9604": {"title": [], "publisher": [], "ean13": [{"str": "9770028960006"}]}},
     {"print-issn": "print ISSN", "issn-l": "ISSN-L"}),
    ("bare", ["0026-0452"], ["publisher", "issn-l", "colour"],
     {"0026-0452": {"publisher": [{"str": "Les Presses de l'Université de Montréal"}],
                    "issn-l": [], "colour": []}},
     {"issn-l": "--table", "colour": "title, print-issn"}),
]

servers = {}


def port_of(server):
    return int(servers[server][1].rsplit(":", 1)[1])


def ask(server, method, path, body=None, connection=None):
    """Status and body of one request, on the connection given or a new one."""
    own = connection is None
    if own:
        connection = http.client.HTTPConnection("127.0.0.1", port_of(server), timeout=60)
    headers = {"Content-Type": "application/x-www-form-urlencoded"} if body else {}
    connection.request(method, path, body=body, headers=headers)
    answer = connection.getresponse()
    result = answer.status, answer.read()
    if own:
        connection.close()
    return result


def post(server, field, document, connection=None):
    body = urllib.parse.urlencode({field: json.dumps(document)}).encode()
    return ask(server, "POST", "/reconcile", body, connection)


def cli_answers(server, rows):
    """issn title's outcome and candidates ((name, score), ...) for each row,
    its properties as a record's columns, from one run over a CSV of them."""
    records = io.StringIO()
    writer = csv.writer(records)
    writer.writerow(["Journal", "ISSN", "Publisher", "Year"])
    for _, _, _, query, _ in rows:
        cells = {"issn": "", "publisher": "", "year": ""}
        for prop in query.get("properties", []):
            value = prop["v"][0] if isinstance(prop["v"], list) else prop["v"]
            if prop["pid"].lower() in cells:
                cells[prop["pid"].lower()] = str(value)
        writer.writerow([query["query"], cells["issn"], cells["publisher"], cells["year"]])
    path = os.path.join(work, f"records-{server}.csv")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(records.getvalue())
    run = subprocess.run([TOOL, *ARGUMENTS[server], "--csv", "--column", "Journal", "--reasons",
                          "title", path], capture_output=True, text=True, timeout=60)
    answers = []
    for record in csv.DictReader(io.StringIO(run.stdout)):
        listed = []
        for one in filter(None, record["Journal_candidates"].split(" | ")):
            issns, title, score = re.match(r"^(.*?) ?= (.*) \((\d+)\)$", one).groups()
            listed.append((f"{title} ({issns})" if issns else title, int(score)))
        answers.append((record["Journal_outcome"], listed))
    return answers


def outcome_of(result):
    if any(c["match"] for c in result):
        return "match"
    return "candidates" if result else "none"


try:
    for name, arguments in ARGUMENTS.items():
        servers[name] = serving.start(TOOL, *arguments)
    for server in servers:
        status, body = ask(server, "GET", "/reconcile")
        manifest = json.loads(body)
        types = [t["id"] for t in manifest.get("defaultTypes", [])]
        check(status == 200 and valid("manifest", manifest), f"{server}: the manifest")
        check(types == (["issn"] if server == "plain" else ["issn", "serial"]),
              f"{server}: the manifest's types {types}")

    answered = {}
    for server in servers:
        rows = [row for row in QUERIES if row[1] == server]
        queries = {f"q{i}": row[3] for i, row in enumerate(rows)}
        check(valid("reconciliation-query-batch", queries), f"{server}: a batch of the API")
        status, body = post(server, "queries", queries)
        results = json.loads(body) if status == 200 else {}
        check(status == 200 and valid("reconciliation-result-batch", results),
              f"{server}: the batch answered ({status} {body[:80]!r})")
        answered[server] = body
        titled = [(i, row) for i, row in enumerate(rows) if row[2] == "title"]
        cli = cli_answers(server, [row for _, row in titled]) if titled else []
        check(len(cli) == len(titled), f"{server}: issn title answered {len(cli)} records")
        for i, (what, _, _, _, expected) in enumerate(rows):
            result = results.get(f"q{i}", {}).get("result", [])
            got = [(c["id"], c["name"], c["match"]) for c in result]
            check(got == expected, f"{what}: {got} where {expected} belongs")
        for (i, (what, _, _, query, _)), (outcome, listed) in zip(titled, cli):
            result = results.get(f"q{i}", {}).get("result", [])
            limit = query.get("limit", len(listed))
            check(outcome_of(result) == outcome or (limit < len(listed) and outcome != "match"),
                  f"{what}: {outcome_of(result)} where issn title says {outcome}")
            check([(c["name"], c["score"]) for c in result] == listed[:limit],
                  f"{what}: {[(c['name'], c['score']) for c in result]} where issn title "
                  f"lists {listed}")
            described = all(c["type"] == [{"id": "serial", "name": "serial (by its title)"}]
                            and c.get("description", "").split(", ")[0]
                            in (KBART_NAME, "holdings.csv", "konsortium.csv") for c in result)
            check(described, f"{what}: each candidate a serial, its list named")

    issn_answers = {}
    for server in ("bare", "plain"):
        issn_answers[server] = [post(server, "queries", ISSN_QUERIES),
                                ask(server, "GET", "/reconcile/properties?type=issn"),
                                post(server, "extend", {"ids": ["0028-0836", "1406736"],
                                                        "properties": [{"id": "ean13"}]})]
    check(issn_answers["bare"] == issn_answers["plain"],
          "ISSN queries, their properties and extension answered as without title lists")

    for server, id_, shown, hidden in PREVIEWS:
        status, body = ask(server, "GET", "/reconcile/preview?" + urllib.parse.urlencode(
            {"id": id_}))
        text = body.decode()
        check(status == 200 and all(part in text for part in shown)
              and not any(part in text for part in hidden), f"{server} preview {id_}: {text!r}")

    for server, offered in PROPOSALS:
        status, body = ask(server, "GET", "/reconcile/properties?type=serial")
        proposal = json.loads(body)
        check(status == 200 and valid("data-extension-property-proposal", proposal)
              and [p["id"] for p in proposal["properties"]] == offered,
              f"{server}: the serial's properties {body[:200]!r}")

    for server, ids, asked, expected, named in EXTENSIONS:
        extend = {"ids": ids, "properties": [{"id": p} for p in asked]}
        check(valid("data-extension-query", extend), f"{server} extend: a query of the API")
        status, body = post(server, "extend", extend)
        answer = json.loads(body) if status == 200 else {}
        check(status == 200 and valid("data-extension-response", answer),
              f"{server} extend: answered ({status} {body[:80]!r})")
        names = {m["id"]: m["name"] for m in answer.get("meta", [])}
        for prop, part in named.items():
            check(part in names.get(prop, ""), f"{server} extend {prop}: named {names.get(prop)!r}")
        for id_, values in expected.items():
            row = answer.get("rows", {}).get(id_, {})
            for prop, wanted in values.items():
                check(row.get(prop) == wanted,
                      f"{server} extend {id_} {prop}: {row.get(prop)} where {wanted} belongs")

    # A bounded burst: THREADS clients, each on its own kept-alive
    # connection, each sending the bare server's batch ROUNDS times.
    THREADS, ROUNDS = 8, 20
    rows = [row for row in QUERIES if row[1] == "bare"]
    batch = {f"q{i}": row[3] for i, row in enumerate(rows)}
    burst = {}

    def client(number):
        connection = http.client.HTTPConnection("127.0.0.1", port_of("bare"), timeout=60)
        try:
            burst[number] = [post("bare", "queries", batch, connection) for _ in range(ROUNDS)]
        finally:
            connection.close()

    clients = [threading.Thread(target=client, args=(n,)) for n in range(THREADS)]
    for thread in clients:
        thread.start()
    for thread in clients:
        thread.join(timeout=120)
    alone = (200, answered["bare"])
    check(len(burst) == THREADS and all(answers == [alone] * ROUNDS for answers in burst.values()),
          f"{THREADS} clients at once: every answer as the batch asked alone")
finally:
    logs = ""
    for process, _ in servers.values():
        process.terminate()
        logs += process.communicate(timeout=30)[1]
        check(process.returncode == 0, f"the server stopped by SIGTERM exits 0: {process.returncode}")
    shutil.rmtree(work, ignore_errors=True)

check(LOGGED in logs, f"the log says which properties were set aside ({LOGGED})")

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("issn serve --titles: every title query, preview and extension answered as expected")
