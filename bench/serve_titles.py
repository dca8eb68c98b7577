#!/usr/bin/python3
"""issn serve --titles: title queries from one client and from several.

Usage: serve_titles.py BUILD_DIR [SERIALS]

Writes a KBART list of SERIALS serials (default 50,000) made of common
title words, starts 'issn serve --port 0 --titles LIST' (its index built
first, the time printed), then sends 2,000 title queries (the list's
titles, some misspelt, some absent) as OpenRefine sends them, 10 a POST on
a kept-alive connection, from 1, 2, 4 and 8 clients at once, the fastest of
three each, and prints the queries answered a second. Prints figures only;
nothing here passes or fails.
"""
import http.client
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "serve"))
import serving  # noqa: E402

WORDS = ("journal review annals bulletin studies research letters quarterly international "
         "european american applied theoretical clinical molecular cellular chemical physical "
         "social economic historical linguistic medical surgical environmental marine plant "
         "animal computer mathematical statistical political cultural urban rural").split()
FIELDS = ("chemistry physics biology medicine history economics linguistics law education "
          "philosophy psychology sociology geology ecology botany zoology engineering").split()


def title(rng):
    return " ".join(rng.choice(WORDS).capitalize() for _ in range(rng.randint(1, 3))) + \
        " of " + " and ".join(rng.choice(FIELDS).capitalize() for _ in range(rng.randint(1, 2)))


def issn(number):
    digits = f"{number % 10000000:07d}"
    total = sum(int(d) * (8 - i) for i, d in enumerate(digits))
    check = (11 - total % 11) % 11
    return f"{digits[:4]}-{digits[4:]}{'X' if check == 10 else check}"


def main():
    build = sys.argv[1]
    serials = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
    tool = os.path.join(build, "bin", "issn")
    rng = random.Random(20270104)
    work = tempfile.mkdtemp(prefix="serve_titles.")
    try:
        titles = [title(rng) for _ in range(serials)]
        path = os.path.join(work, "Provider_Global_AllJournals_2027-01-01.txt")
        with open(path, "w") as f:
            f.write("publication_title\tprint_identifier\tonline_identifier\tpublisher_name\n")
            for i, name in enumerate(titles):
                f.write(f"{name}\t{issn(1000000 + 2 * i)}\t{issn(1000001 + 2 * i)}\tPress {i % 97}\n")
        queries = []
        for i in range(2000):
            name = rng.choice(titles)
            if i % 5 == 1:
                name = name[:3] + name[4] + name[3] + name[5:]  # two letters swapped
            elif i % 5 == 2:
                name = "Unheard " + name
            queries.append({"query": name, "type": "serial", "limit": 3})
        batches = [{f"q{k}": q for k, q in enumerate(queries[i:i + 10])}
                   for i in range(0, len(queries), 10)]
        environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"))
        os.environ.update(environment)
        started = time.perf_counter()
        server, base = serving.start(tool, "--titles", path)
        print(f"{serials} serials: index built and server started in "
              f"{time.perf_counter() - started:.2f} s")
        port = int(base.rsplit(":", 1)[1])

        def send(share, answers):
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
            for batch in share:
                body = urllib.parse.urlencode({"queries": json.dumps(batch)})
                connection.request("POST", "/reconcile", body=body, headers={
                    "Content-Type": "application/x-www-form-urlencoded"})
                answer = connection.getresponse()
                answers.append((answer.status, answer.read()))
            connection.close()

        try:
            for clients in (1, 2, 4, 8):
                best = None
                for _ in range(3):
                    answers = [[] for _ in range(clients)]
                    threads = [threading.Thread(target=send, args=(batches[c::clients], answers[c]))
                               for c in range(clients)]
                    began = time.perf_counter()
                    for thread in threads:
                        thread.start()
                    for thread in threads:
                        thread.join()
                    took = time.perf_counter() - began
                    best = took if best is None else min(best, took)
                    answered = sum(len(a) for a in answers)
                    if answered != len(batches) or any(s != 200 for a in answers for s, _ in a):
                        print(f"{clients} clients: not every batch answered")
                results = [r["result"] for a in answers for _, body in a
                           for r in json.loads(body).values()]
                matched = sum(1 for r in results if r and r[0]["match"])
                print(f"{clients} client(s): {len(queries)} title queries in {best:.3f} s, "
                      f"{len(queries) / best:,.0f} a second ({matched} matches, "
                      f"{sum(1 for r in results if r and not r[0]['match'])} candidates only)")
        finally:
            server.terminate()
            server.communicate(timeout=30)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
