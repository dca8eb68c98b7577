#!/usr/bin/python3
"""issn serve's title runs: /api/run?command=title and the page that sends them.

Usage: check_page_titles.py ISSN_TOOL

A faculty's reading list (journal titles as a teacher types them: accents
left off, '&' written out, a subtitle added, a journal the library does not
hold) is matched in a small KBART list of the library's. First /api/run: a
table of requests it must refuse, each with its message, and of runs whose
answered file must be the command line's byte for byte; no title list, nor
an index built of one, outlives its run, and nothing is left in the cache
or the temporary folder once the server stops. Then the page in headless
Chromium: the list and the reading list chosen, the title column picked,
the answered file downloaded and compared with the command line's, every
record kept whole, the titles without a match shown as problems, the page
used by keyboard and checked by axe-core. Exit status 77 (skipped) for a
build without title, or, once /api/run passed, without python3-selenium,
chromium-driver or axe-core (npm ci in tests/serve).
"""
import csv
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

import serving

TOOL = os.path.abspath(sys.argv[1])
failures = []

if "without ICU and SQLite" in subprocess.run([TOOL, "help", "title"], capture_output=True,
                                              text=True).stdout:
    print("this issn has no title: not run")
    sys.exit(77)


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


KBART_HEADER = ("publication_title\tprint_identifier\tonline_identifier\tdate_first_issue_online\t"
                "num_first_vol_online\tnum_first_issue_online\tdate_last_issue_online\t"
                "num_last_vol_online\tnum_last_issue_online\ttitle_url\tfirst_author\ttitle_id\t"
                "embargo_info\tcoverage_depth\tnotes\tpublisher_name\tpublication_type")
SERIALS = [
    ("Revista Española de Cardiología", "0300-8932", "1579-2242", "Sociedad Española de Cardiología"),
    ("Proceedings of the Royal Society B: Biological Sciences", "0962-8452", "1471-2954",
     "Royal Society"),
    ("Science & Technology Libraries", "0194-262X", "1541-1109", "Meridian Press"),
    ("The Lancet", "0140-6736", "1474-547X", "Meridian Press"),
    ("Forensic Science International", "0379-0738", "1872-6283", "Meridian Press"),
    ("Forensic Science International: Genetics", "1872-4973", "1878-0326", "Meridian Press"),
    ("Nature", "0028-0836", "1476-4687", "Northwind Publishing"),
    ("Zeitschrift für Naturforschung C", "0939-5075", "1865-7125", "Northwind Publishing"),
]
KBART = (KBART_HEADER + "\r\n" + "".join(
    "\t".join([title, print_issn, online_issn, "2000-01-01", "1", "1", "", "", "",
               f"https://example.org/{print_issn}", "", "", "", "fulltext", "", publisher,
               "serial"]) + "\r\n"
    for title, print_issn, online_issn, publisher in SERIALS)).encode("utf-8")
# The reading list, and what each of its journals is answered.
READING = [
    ("BIO101", '"Smith, J. ""Selection in the wild"""',
     "Proceedings of the Royal Society B - Biological Sciences", "match"),
    ("CARD200", "Heart failure guidelines", "Revista Espanola de Cardiologia", "match"),
    ("LIB300", "Open access and libraries", "Science and Technology Libraries", "match"),
    ("MED100", '"Horton, R. Offline"', "Lancet", "match"),
    ("BIO220", "Genome sequencing", "Nature: International Weekly Journal of Science",
     "candidates"),
    ("FOR210", "DNA profiling", "Forensic Science International: Genetics", "match"),
    ("CHEM300", "Plant metabolites", "Zeitschrift fur Naturforschung C", "match"),
    ("HIS150", "Everyday life in the city", "Journal of Social History", "none"),
]
READING_CSV = ("Course,Reading,Journal,Year\r\n" + "".join(
    f"{course},{reading},{journal},2020\r\n" for course, reading, journal, _ in READING)).encode()
TITLE_LINES = "".join(journal + "\n" for _, _, journal, _ in READING).encode()
# A list exported with headers of its own: named by --title-column and
# --issn-column.
OWN_HEADERS = "Name,Print\r\nThe Lancet,0140-6736\r\nNature,0028-0836\r\n".encode()
# A library's own holdings, exported with a header of usual names.
HOLDINGS = "Title,ISSN\r\nJournal of Social History,0022-4529\r\n".encode()
NOT_A_LIST = b"a,b\r\n1,2\r\n"
PNG = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR" + bytes(range(256))

work = tempfile.mkdtemp(prefix="check-page-titles-")
TEMPORARY = os.path.join(work, "tmp")
CACHE = os.path.join(work, "cache")
os.makedirs(TEMPORARY)
os.makedirs(CACHE)
os.environ["XDG_CACHE_HOME"] = CACHE  # the server's, and so its runs'
FILES = {"Meridian_Global_AllJournals_2026-12-01.txt": KBART, "reading-list.csv": READING_CSV,
         "titles.txt": TITLE_LINES, "own-headers.csv": OWN_HEADERS, "holdings.csv": HOLDINGS, "notes.csv": NOT_A_LIST,
         "cover.png": PNG}
for name, data in FILES.items():
    with open(os.path.join(work, name), "wb") as f:
        f.write(data)
LIST = "Meridian_Global_AllJournals_2026-12-01.txt"


def form(parts):
    """A multipart/form-data body of (part name, file name, bytes): its
    Content-Type and bytes."""
    boundary = "----issn-check-7d1f0a"
    body = b""
    for name, filename, data in parts:
        body += (f"--{boundary}\r\nContent-Disposition: form-data; name=\"{name}\"; "
                 f"filename=\"{filename}\"\r\nContent-Type: application/octet-stream\r\n\r\n"
                 ).encode() + data + b"\r\n"
    body += f"--{boundary}--\r\n".encode()
    return f"multipart/form-data; boundary={boundary}", body


def command_line(arguments, stdin_name):
    """The command line's answer, the file read from standard input as a run
    reads it; lists named as in the work folder, their indexes built anew
    as a run builds them."""
    for name in os.listdir(work):
        if name.endswith(".titleindex"):
            os.remove(os.path.join(work, name))
    with open(os.path.join(work, stdin_name), "rb") as f:
        return subprocess.run([TOOL, *arguments, "-"], stdin=f, capture_output=True, cwd=work)


def part(name, filename):
    return (name, filename, FILES[filename])


# Requests /api/run must refuse: (what, query, parts or a raw body, status,
# words of the message).
REFUSED = [
    ("title without a form", "command=title&format=csv&column=Journal", READING_CSV, 400,
     "title needs one or more title lists"),
    ("a form without a title list", "command=title&format=csv&column=Journal",
     [part("file", "reading-list.csv")], 400, "title needs one or more title lists"),
    ("a form without the file", "command=title&format=csv&column=Journal",
     [part("titles", LIST)], 400, "no part named file"),
    ("two files to answer", "command=title&format=csv&column=Journal",
     [part("titles", LIST), part("file", "reading-list.csv"), part("file", "reading-list.csv")],
     400, "one file to answer"),
    ("a part of another name", "command=title&format=csv&column=Journal",
     [part("titles", LIST), part("table", "notes.csv"), part("file", "reading-list.csv")], 400,
     "not 'table'"),
    ("a title list named in the query", f"command=title&format=csv&column=Journal&titles={LIST}",
     [part("titles", LIST), part("file", "reading-list.csv")], 400,
     "titles is an option of the command line that a run is not given"),
    ("the register's table named in the query", "command=fix&format=lines&table=/etc/passwd",
     TITLE_LINES, 400, "table is an option of the command line that a run is not given"),
    ("a way of reading the server was not started with", "command=fix&format=lines&ocr=1",
     TITLE_LINES, 400, "start issn serve with --ocr"),
    ("title's option with fix", "command=fix&format=csv&column=Journal&title-column=Name",
     READING_CSV, 400, "title-column goes with command=title"),
    ("a column's name holding a line break",
     "command=title&format=csv&column=Journal&title-column=" + urllib.parse.quote("Name\nx"),
     [part("titles", LIST), part("file", "reading-list.csv")], 400, "is not a value it takes"),
    ("reasons with lines", "command=title&format=lines&reasons=1",
     [part("titles", LIST), part("file", "titles.txt")], 400, "reasons goes with csv tsv"),
    ("another command's form", "command=fix&format=csv&column=Journal",
     [part("file", "reading-list.csv")], 415, "not as a form"),
]

# Runs made: (what, query, parts, the command line's arguments, the file it
# reads, the exit status).
RUNS = [
    ("a reading list", "command=title&format=csv&column=Journal",
     [part("titles", LIST), part("file", "reading-list.csv")],
     ["--titles", LIST, "--csv", "title", "--column=Journal"], "reading-list.csv", 1),
    ("a reading list with reasons, two lists", "command=title&format=csv&column=Journal&reasons=1",
     [part("titles", LIST), part("titles", "holdings.csv"), part("file", "reading-list.csv")],
     ["--titles", LIST, "--titles", "holdings.csv", "--csv", "title", "--column=Journal",
      "--reasons"], "reading-list.csv", 1),
    ("one title a line", "command=title&format=lines",
     [part("titles", LIST), part("file", "titles.txt")],
     ["--titles", LIST, "--tsv", "title"], "titles.txt", 1),
    ("a list's columns named",
     "command=title&format=lines&title-column=Name&issn-column=Print",
     [part("titles", "own-headers.csv"), part("file", "titles.txt")],
     ["--titles", "own-headers.csv", "--tsv", "title", "--title-column=Name",
      "--issn-column=Print"], "titles.txt", 1),
    # Lists named as the run's own files, or as a path: each kept apart
    # from the file and the answer (the notes then name them otherwise).
    ("lists named upload and ../answered", "command=title&format=csv&column=Journal",
     [("titles", "upload", KBART), ("titles", "../answered", HOLDINGS),
      part("file", "reading-list.csv")],
     ["--titles", LIST, "--titles", "holdings.csv", "--csv", "title", "--column=Journal"],
     "reading-list.csv", 1),
    # Not title lists: the program's own message, as the command line says it.
    ("a CSV file that is no title list", "command=title&format=lines",
     [part("titles", "notes.csv"), part("file", "titles.txt")],
     ["--titles", "notes.csv", "--tsv", "title"], "titles.txt", 2),
    ("an image sent as a title list", "command=title&format=lines",
     [part("titles", "cover.png"), part("file", "titles.txt")],
     ["--titles", "cover.png", "--tsv", "title"], "titles.txt", 2),
]


def left_in(folder):
    return sorted(os.path.relpath(os.path.join(where, name), folder)
                  for where, _, names in os.walk(folder) for name in names)


def check_api(port):
    for what, query, sent, status, words in REFUSED:
        headers = {}
        if isinstance(sent, list):
            headers["Content-Type"], sent = form(sent)
        got, _, body = serving.ask(port, "POST", "/api/run?" + query, sent, headers)
        error = json.loads(body).get("error", "") if got != 200 else ""
        check(got == status and words in error, f"{what}: {status} ({got} {body[:300]!r})")
    for what, query, parts, arguments, stdin_name, status in RUNS:
        content_type, sent = form(parts)
        got, _, body = serving.ask(port, "POST", "/api/run?" + query, sent,
                                   {"Content-Type": content_type})
        check(got == 200, f"{what}: run ({got} {body[:300]!r})")
        if got != 200:
            continue
        answer = json.loads(body)
        expected = command_line(arguments, stdin_name)
        check(answer["status"] == expected.returncode == status,
              f"{what}: exit status {status} ({answer['status']}, {expected.returncode})")
        said = expected.stderr.decode("utf-8", "replace").strip().splitlines()
        named_so = all(filename in FILES for _, filename, _ in parts)
        check(answer["notes"] == [line.replace("issn title: ", "", 1) for line in said]
              or not named_so,
              f"{what}: the notes are the command line's ({answer['notes']} for {said})")
        check(answer["summary"] == said[-1].replace("issn title: ", "", 1),
              f"{what}: the summary is the command line's ({answer['summary']})")
        _, _, answered = serving.ask(port, "GET", answer["files"]["answered"])
        check(answered == expected.stdout,
              f"{what}: the answered file is the command line's ({answered[:300]!r})")
        # What was sent goes once it is answered: the lists and their indexes.
        left = [p for p in left_in(TEMPORARY) if p.endswith(".titleindex")
                or os.path.basename(p) in FILES or "list-" in os.path.basename(p)]
        check(not left, f"{what}: no title list or index left with the run ({left})")
    check(not left_in(CACHE), f"nothing written to the cache ({left_in(CACHE)})")


server, base = serving.start(TOOL, temporary=TEMPORARY)
try:
    check_api(int(base.rsplit(":", 1)[1]))
finally:
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=30)
check(not left_in(TEMPORARY), f"nothing left once the server stopped ({left_in(TEMPORARY)})")

# The page, in a browser.
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core",
                   "axe.min.js")
missing = None
try:
    from selenium import webdriver
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    missing = "python3-selenium"
if not missing and not shutil.which("chromedriver"):
    missing = "chromium-driver"
if not missing and not os.path.exists(AXE):
    missing = "axe-core (npm ci in tests/serve)"
if failures or missing:
    shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failed")
        sys.exit(1)
    print(f"/api/run's title runs as expected; {missing} is missing: the page not run")
    sys.exit(77)

server, base = serving.start(TOOL, temporary=TEMPORARY)
del os.environ["XDG_CACHE_HOME"]  # the server's alone, not the browser's
options = webdriver.ChromeOptions()
for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                 "--window-size=1280,1400", f"--user-data-dir={work}/profile"):
    options.add_argument(argument)
browser = webdriver.Chrome(options=options)
wait = WebDriverWait(browser, 60)


def choose_for_titles(name):
    browser.get(base + "/")
    wait.until(lambda b: b.execute_script("return document.getElementById('table-told')"
                                          ".textContent !== ''"))
    browser.find_element(By.ID, "file").send_keys(os.path.join(work, name))
    wait.until(lambda b: b.find_element(By.ID, "settings").is_displayed())
    Select(browser.find_element(By.ID, "command")).select_by_value("title")
    wait.until(lambda b: b.find_element(By.ID, "titles-row").is_displayed())
    browser.find_element(By.ID, "titles").send_keys(os.path.join(work, LIST))


def press_answer():
    browser.execute_script("document.body.dataset.done = ''")
    browser.find_element(By.ID, "answer").click()
    wait.until(lambda b: b.execute_script("return document.body.dataset.done") == "yes"
               or b.find_element(By.ID, "error").is_displayed())
    error = browser.find_element(By.ID, "error")
    check(not error.is_displayed(), f"answered ({error.text})")


def downloaded():
    href = browser.find_element(By.ID, "download-answered").get_attribute("href")
    with urllib.request.urlopen(href, timeout=30) as answer:
        return answer.read()


def problem_rows():
    heads = [th.text for th in browser.find_elements(By.CSS_SELECTOR, "#problems-head th")]
    return [dict(zip(heads, (td.text for td in row.find_elements(By.TAG_NAME, "td"))))
            for row in browser.find_elements(By.CSS_SELECTOR, "#problems-body tr")]


def check_axe(what):
    with open(AXE, encoding="utf-8") as f:
        browser.execute_script(f.read())
    result = browser.execute_async_script(
        "axe.run(document, {resultTypes: ['violations']}).then(r => arguments[0]("
        "r.violations.map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' ')).join(', '))))")
    check(not result, f"{what}: no accessibility violations ({result})")


try:
    # The reading list: its title column guessed, its records answered.
    choose_for_titles("reading-list.csv")
    ticked = [box.find_element(By.XPATH, "..").text.strip() for box in
              browser.find_elements(By.CSS_SELECTOR, "#columns input") if box.is_selected()]
    check(ticked == ["3: Journal"], f"the title column is the one ticked ({ticked})")
    check("titles" in browser.find_element(By.ID, "columns-legend").text,
          "the columns are asked for as columns of titles")
    check(browser.find_element(By.ID, "option-title-column").is_displayed()
          and browser.find_element(By.ID, "option-issn-column").is_displayed(),
          "the lists' columns can be named")
    check_axe("the page with a title list chosen")
    press_answer()
    expected = command_line(["--titles", LIST, "--csv", "title", "--column=Journal"],
                            "reading-list.csv")
    answered = downloaded()
    check(answered == expected.stdout, f"the answered file is the command line's ({answered!r})")
    records = list(csv.reader(io.StringIO(answered.decode("utf-8"), newline="")))
    sent = list(csv.reader(io.StringIO(READING_CSV.decode("utf-8"), newline="")))
    check(records[0] == sent[0] + ["Journal_issn", "Journal_title", "Journal_score",
                                   "Journal_outcome"],
          f"the title columns added to the header ({records[0]})")
    check(len(records) == len(sent) and all(r[:4] == s for r, s in zip(records, sent)),
          f"every record kept whole ({records})")
    check([r[7] for r in records[1:]] == [outcome for *_, outcome in READING],
          f"each journal answered as expected ({[r[7] for r in records[1:]]})")
    rows = problem_rows()
    check(sorted((r["text"], r["outcome"]) for r in rows)
          == sorted((journal, outcome) for _, _, journal, outcome in READING
                    if outcome != "match"),
          f"the titles without a match are the problems shown ({rows})")
    counts = {row.get_attribute("data-outcome"): int(row.get_attribute("data-count"))
              for row in browser.find_elements(By.CSS_SELECTOR, "#counts-body tr")}
    check(counts == {"match": 6, "candidates": 1, "none": 1}, f"the counts ({counts})")
    check_axe("the page after a title run")

    # One title a line, by keyboard alone: the lists reached by the Tab key.
    choose_for_titles("titles.txt")
    check(browser.find_element(By.ID, "kind").get_attribute("value") == "lines",
          "a file of titles is told as lines")
    reached = set()
    browser.execute_script("document.activeElement.blur()")
    for _ in range(20):
        webdriver.ActionChains(browser).send_keys(Keys.TAB).perform()
        reached.add(browser.switch_to.active_element.get_attribute("id"))
    check({"command", "titles", "option-title-column", "option-issn-column", "answer"} <= reached,
          f"every control reached by the Tab key ({sorted(r for r in reached if r)})")
    browser.execute_script("document.body.dataset.done = ''")
    browser.execute_script("document.getElementById('answer').focus()")
    webdriver.ActionChains(browser).send_keys(Keys.ENTER).perform()
    wait.until(lambda b: b.execute_script("return document.body.dataset.done") == "yes")
    expected = command_line(["--titles", LIST, "--tsv", "title"], "titles.txt")
    check(downloaded() == expected.stdout, "the answered lines are title --tsv's")
    check(len(problem_rows()) == 2, f"two titles without a match ({problem_rows()})")

    # No list chosen: said, nothing sent.
    browser.get(base + "/")
    wait.until(lambda b: b.execute_script("return document.getElementById('table-told')"
                                          ".textContent !== ''"))
    browser.find_element(By.ID, "file").send_keys(os.path.join(work, "reading-list.csv"))
    wait.until(lambda b: b.find_element(By.ID, "settings").is_displayed())
    Select(browser.find_element(By.ID, "command")).select_by_value("title")
    browser.find_element(By.ID, "answer").click()
    error = browser.find_element(By.ID, "error")
    check(error.is_displayed() and "title lists" in error.text,
          f"a run without a title list is not sent ({error.text})")
finally:
    browser.quit()
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=30)
    check(not left_in(CACHE), f"nothing written to the cache ({left_in(CACHE)})")
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("issn serve's title runs and page: every answer as expected")
