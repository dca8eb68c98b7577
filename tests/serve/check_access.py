#!/usr/bin/python3
"""Which clients issn serve answers, on loopback.

Usage: check_access.py ISSN_TOOL

The reconciliation service answers any page (OpenRefine's, the testbench's)
and says so to browsers (CORS); the page and the API answer only requests
addressed to the server itself, from its own page or from no page at all:
a foreign Origin, a Host that is a name other than localhost (DNS
rebinding), a preflight from another page and a guessed run id are refused.
"""
import json
import re
import signal
import socket
import subprocess
import sys
import urllib.parse

import serving

TOOL = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


server, base = serving.start(TOOL)
port = int(base.rsplit(":", 1)[1])
own = f"127.0.0.1:{port}"


def ask(method, path, body=None, headers=None):
    """Status, headers and body of one request, with exactly these headers
    (Host among them)."""
    return serving.ask(port, method, path, body, headers)


form = {"Content-Type": "application/x-www-form-urlencoded"}
queries = urllib.parse.urlencode(
    {"queries": json.dumps({"q0": {"query": "0028-9604"}})}).encode()
csv = b"title,issn\r\nNature,0028-0836\r\n"
run = "/api/run?command=fix&format=csv&column=issn"

try:
    status, _, body = ask("POST", run, csv, {"Origin": f"http://{own}"})
    answered = json.loads(body)["files"]["answered"] if status == 200 else ""
    check(re.fullmatch(r"/api/files/[0-9a-f]{32}/answered", answered),
          f"a run's id is 128 random bits ({answered})")

    # Every client the server answers: (what, method, path, body, headers,
    # CORS header expected).
    allowed = [
        ("OpenRefine's queries", "POST", "/reconcile", queries,
         dict(form, Origin="http://127.0.0.1:3333"), "*"),
        ("OpenRefine's manifest, by localhost", "GET", "/reconcile", None,
         {"Host": f"localhost:{port}"}, "*"),
        ("OpenRefine's preview", "GET", "/reconcile/preview?id=0028-9604", None,
         {"Origin": "http://127.0.0.1:3333"}, "*"),
        ("the testbench's preflight", "OPTIONS", "/reconcile", None,
         {"Origin": "https://reconciliation-api.github.io",
          "Access-Control-Request-Method": "POST",
          "Access-Control-Request-Headers": "content-type"}, "*"),
        ("the testbench's queries", "POST", "/reconcile", queries,
         dict(form, Origin="https://reconciliation-api.github.io"), "*"),
        ("the service reached by any name", "GET", "/reconcile/properties?type=issn", None,
         {"Host": f"rebound.example:{port}"}, "*"),
        ("the page itself", "GET", "/", None, {}, None),
        ("the page by localhost", "GET", "/page.js", None, {"Host": f"localhost:{port}"}, None),
        ("the page by [::1]", "GET", "/", None, {"Host": f"[::1]:{port}"}, None),
        ("the page's run", "POST", run, csv, {"Origin": f"http://{own}"}, None),
        ("the page's explanation", "POST", "/api/explain", b'["0028-9605"]',
         {"Origin": f"http://localhost:{port}", "Host": f"localhost:{port}"}, None),
        ("the page's download", "GET", answered, None, {"Origin": f"http://{own}"}, None),
        ("a script without Origin", "POST", "/api/fix", b'["0028-9604"]', {}, None),
    ]
    for what, method, path, body, headers, cors in allowed:
        status, got, _ = ask(method, path, body, headers)
        check(status in (200, 204) and got.get("Access-Control-Allow-Origin") == cors,
              f"{what}: answered ({status}, CORS {got.get('Access-Control-Allow-Origin')})")

    # Every request refused: (what, method, path, body, headers, status).
    foreign = "https://any-website.example"
    refused = [
        ("a foreign page's run", "POST", run, csv, {"Origin": foreign}, 403),
        ("a foreign page's download", "GET", answered, None, {"Origin": foreign}, 403),
        ("a foreign page's texts", "POST", "/api/fix", b'["0028-9604"]', {"Origin": foreign}, 403),
        ("a sandboxed page's run", "POST", run, csv, {"Origin": "null"}, 403),
        ("a foreign preflight of a run", "OPTIONS", run, None,
         {"Origin": foreign, "Access-Control-Request-Method": "POST"}, 403),
        ("a page of another port", "POST", run, csv, {"Origin": f"http://127.0.0.1:{port + 1}"},
         403),
        ("a rebound name's page", "GET", "/", None, {"Host": f"rebound.example:{port}"}, 403),
        ("a rebound name's run", "POST", run, csv,
         {"Host": f"rebound.example:{port}", "Origin": f"http://rebound.example:{port}"}, 403),
        ("a rebound name's download", "GET", answered, None, {"Host": f"rebound.example:{port}"},
         403),
        ("a Host of another port", "GET", "/", None, {"Host": f"127.0.0.1:{port + 1}"}, 403),
        ("no Host", "GET", "/", None, {"Host": ""}, 403),
        ("a guessed id", "GET", "/api/files/1/answered", None, {}, 404),
        ("a guessed long id", "GET", "/api/files/" + "0" * 32 + "/answered", None, {}, 404),
    ]
    for what, method, path, body, headers, expected in refused:
        status, got, answer = ask(method, path, body, headers)
        check(status == expected and "error" in json.loads(answer)
              and "Access-Control-Allow-Origin" not in got,
              f"{what}: refused ({status}, {answer[:80]!r})")
    status, _, body = ask("GET", answered)
    check(status == 200 and b"0028-0836" in body, "the run's file is still there for its page")
    # A refused request's body is not read as the connection's next request.
    smuggled = (f"GET /api/files/x HTTP/1.1\r\nHost: {own}\r\n\r\n").encode()
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(f"POST /api/fix HTTP/1.1\r\nHost: {own}\r\nOrigin: {foreign}\r\n"
                  f"Content-Length: {len(smuggled)}\r\n\r\n".encode() + smuggled)
        answers = b""
        while True:
            data = s.recv(65536)
            if not data:
                break
            answers += data
    check(answers.count(b"HTTP/1.1 ") == 1 and b" 403 " in answers.split(b"\r\n")[0],
          f"a refused request's body is not taken for a request ({answers[:60]!r})")
finally:
    server.send_signal(signal.SIGTERM)
    try:
        server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        server.kill()

# --listen on an address that is not loopback says who can then reach the
# server, before it listens (here on an address of no machine's, which it
# cannot bind).
said = subprocess.run([TOOL, "serve", "--listen", "192.0.2.1", "--port", "8765"],
                      capture_output=True, text=True, timeout=30).stderr
check("warning: listening on 192.0.2.1" in said and "every machine that can reach it" in said,
      f"--listen on another address warns ({said!r})")
if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("issn serve: every client answered or refused as expected")
