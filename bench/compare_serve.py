#!/usr/bin/python3
"""issn serve against the command line.

Usage: compare_serve.py BUILD_DIR [LINES]

Starts 'issn serve --port 0' and prints: the time of one reconciliation
batch of 10,000 queries (valid, cleaned, completed and junk cells), the
fastest of five; a column of 2,000 cells reconciled as OpenRefine sends it
(one kept-alive connection, 10 queries a POST, then as many as recent
OpenRefine sends with the batch size the manifest announces:
min(max(cells / 10, 10), batchSize)), and the extend job (10 ids a POST),
the fastest of three each; then a CSV file of LINES lines (default 1,000,000) answered
by 'issn --csv fix --column issn', by /api/run (sent, answered and the
answered file fetched back, as a script does) and, where Selenium and
chromium-driver are there, through the page in headless Chromium (from the
click until the counts and the first problem rows are shown), the fastest of
three each, with each one's rate against the command line's. Prints figures
only; nothing here passes or fails.
"""
import http.client
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "serve"))
import serving  # noqa: E402


def make_csv(path, lines):
    rng = random.Random(20261219)
    with open(path, "w") as f:
        f.write("title,issn,publisher\n")
        for i in range(lines):
            body = f"{rng.randrange(10_000_000):07d}"
            cell = [f"{body[:4]}-{body[4:]}", f"ISSN {body[:4]}-{body[4:]}0", body, "n/a"][i % 4]
            f.write(f"Journal {i},{cell},Example Press\n")


def main():
    build = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    tool = os.path.join(build, "bin", "issn")
    work = tempfile.mkdtemp(prefix="compare-serve-")
    server, base = serving.start(tool, temporary=work)
    try:
        rng = random.Random(5)
        cells = []
        for i in range(10000):
            body = f"{rng.randrange(10_000_000):07d}"
            cells.append([f"{body[:4]}-{body[4:]}", f"ISSN {body[:4]}-{body[4:]}0", body,
                          "junk text"][i % 4])
        form = urllib.parse.urlencode(
            {"queries": json.dumps({f"q{i}": {"query": t} for i, t in enumerate(cells)})}).encode()
        best = float("inf")
        for _ in range(5):
            start = time.perf_counter()
            urllib.request.urlopen(base + "/reconcile", form).read()
            best = min(best, time.perf_counter() - start)
        print(f"one reconciliation batch of 10,000 queries: {best:.3f} s")
        openrefine(base, cells[:2000])

        csv = os.path.join(work, "journals.csv")
        make_csv(csv, lines)
        with open(csv, "rb") as f:
            data = f.read()
        cli = float("inf")
        for _ in range(3):
            with open(csv, "rb") as f, open(os.devnull, "wb") as out:
                start = time.perf_counter()
                subprocess.run([tool, "--quiet", "--csv", "fix", "--column", "issn"], stdin=f,
                               stdout=out)
                cli = min(cli, time.perf_counter() - start)
        run = float("inf")
        for _ in range(3):
            start = time.perf_counter()
            answer = json.loads(urllib.request.urlopen(
                base + "/api/run?command=fix&format=csv&column=issn", data).read())
            urllib.request.urlopen(base + answer["files"]["answered"]).read()
            run = min(run, time.perf_counter() - start)
        print(f"a CSV file of {lines:,} lines ({len(data):,} bytes), issn fix's answers:")
        print(f"  the command line          {cli:7.2f} s  {lines / cli:12,.0f} lines/s")
        print(f"  /api/run, sent and back   {run:7.2f} s  {lines / run:12,.0f} lines/s"
              f"  ({cli / run:.2f} of the command line's rate)")
        page = page_time(base, csv)
        if page:
            print(f"  the page, to the counts   {page[0]:7.2f} s  {lines / page[0]:12,.0f} lines/s"
                  f"  ({cli / page[0]:.2f} of the command line's rate)")
            print(f"  the page, to the problems {page[1]:7.2f} s")
        else:
            print("  the page: not timed (no python3-selenium or chromium-driver)")
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


def posts(base, forms):
    """The fastest of three sendings of the forms, one POST each, on one
    kept-alive connection, as OpenRefine sends them."""
    host, port = base[len("http://"):].rsplit(":", 1)
    best = float("inf")
    for _ in range(3):
        connection = http.client.HTTPConnection(host, int(port), timeout=60)
        start = time.perf_counter()
        for form in forms:
            connection.request("POST", "/reconcile", form, {
                "Content-Type": "application/x-www-form-urlencoded; charset=UTF-8"})
            answer = connection.getresponse()
            answer.read()
            if answer.status != 200:
                raise SystemExit(f"the service answered {answer.status}")
        best = min(best, time.perf_counter() - start)
        connection.close()
    return best


def query_forms(cells, size):
    return [urllib.parse.urlencode({"queries": json.dumps(
        {f"q{k}": {"query": cell, "type": "issn"}
         for k, cell in enumerate(cells[i:i + size])})}).encode()
        for i in range(0, len(cells), size)]


def openrefine(base, cells):
    manifest = json.loads(urllib.request.urlopen(base + "/reconcile").read())
    announced = manifest.get("batchSize")
    print(f"a column of {len(cells):,} cells as OpenRefine reconciles it, one kept-alive "
          "connection:")
    took = posts(base, query_forms(cells, 10))
    count = (len(cells) + 9) // 10
    print(f"  10 queries a POST ({count} POSTs)      {took:7.3f} s"
          f"  {1000 * took / count:6.2f} ms a POST")
    if announced:
        size = min(max(len(cells) // 10, 10), announced)
        count = (len(cells) + size - 1) // size
        took = posts(base, query_forms(cells, size))
        print(f"  batchSize {announced}: {size} a POST ({count} POSTs) {took:7.3f} s"
              f"  {1000 * took / count:6.2f} ms a POST")
    else:
        print("  the manifest announces no batchSize")
    # The ids as the cells hold them: the service answers each, valid or not.
    ids = cells
    forms = [urllib.parse.urlencode({"extend": json.dumps(
        {"ids": ids[i:i + 10], "properties": [{"id": "ean13"}]})}).encode()
        for i in range(0, len(ids), 10)]
    took = posts(base, forms)
    print(f"  extend, 10 ids a POST ({len(forms)} POSTs)  {took:7.3f} s"
          f"  {1000 * took / len(forms):6.2f} ms a POST")


def page_time(base, csv):
    try:
        from selenium import webdriver
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import WebDriverWait
    except ImportError:
        return None
    if not shutil.which("chromedriver"):
        return None
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    browser = webdriver.Chrome(options=options)
    try:
        best = (float("inf"), float("inf"))
        for _ in range(3):
            browser.get(base + "/")
            browser.find_element(By.ID, "file").send_keys(csv)
            WebDriverWait(browser, 60).until(
                lambda b: b.find_element(By.ID, "settings").is_displayed())
            start = time.perf_counter()
            browser.find_element(By.ID, "answer").click()
            WebDriverWait(browser, 600, poll_frequency=0.02).until(
                lambda b: b.find_elements(By.CSS_SELECTOR, "#counts-body tr"))
            counted = time.perf_counter() - start
            WebDriverWait(browser, 600, poll_frequency=0.02).until(
                lambda b: b.execute_script("return document.body.dataset.done") == "yes")
            best = (min(best[0], counted), min(best[1], time.perf_counter() - start))
        return best
    finally:
        browser.quit()


if __name__ == "__main__":
    main()
