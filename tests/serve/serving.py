"""issn serve started for a test or a benchmark, on a port of its own."""
import http.client
import os
import re
import subprocess


def start(tool, *arguments, temporary=None):
    """The server process and where it serves ("http://127.0.0.1:PORT"), its
    runs' folders in temporary when given."""
    environment = dict(os.environ, TMPDIR=temporary) if temporary else None
    server = subprocess.Popen([tool, "serve", "--port", "0", *arguments],
                              stderr=subprocess.PIPE, text=True, env=environment)
    for line in server.stderr:
        found = re.search(r"serving (http://127\.0\.0\.1:\d+)/", line)
        if found:
            return server, found.group(1)
    raise SystemExit("issn serve did not say where it serves")


def ask(port, method, path, body=None, headers=None):
    """Status, headers and body of one request to the server on port, with
    exactly these headers (a Host of 127.0.0.1:PORT unless they name one)."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    headers = dict(headers or {})
    connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    headers.setdefault("Host", f"127.0.0.1:{port}")
    if body is not None:
        headers["Content-Length"] = str(len(body))
    for name, value in headers.items():
        connection.putheader(name, value)
    connection.endheaders(body)
    answer = connection.getresponse()
    result = answer.status, answer.headers, answer.read()
    connection.close()
    return result
