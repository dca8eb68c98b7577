"""issn serve started for a test or a benchmark, on a port of its own."""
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
