#!/usr/bin/python3
"""issn serve's page in a real browser, as a cataloguer uses it.

Usage: check_page.py ISSN_TOOL FIXTURES_DIR [SCREENSHOT.png]

Headless Chromium, driven by Selenium. Each export of the table below is
chosen on the page, what the page tells of it (kind, encoding, delimiter,
columns) checked, the file answered with the settings a cataloguer would
pick, and what the page shows compared with the command line's answer for
the same options: the counts with its summary, each download byte for byte,
the notes and the exit status in words, the problem rows. Files that are
not text are named before anything is sent; a KBART list's problems are
filtered and downloaded as CSV. axe-core (tests/serve/node_modules, from
`npm ci` in tests/serve) is run on the answered page; the page is used by
keyboard alone and at the width of a 200% zoom nothing runs off the page.
Exit status 77 (skipped) without python3-selenium, chromium-driver or
axe-core, naming what is missing.
"""
import csv
import io
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.request

import serving

try:
    from selenium import webdriver
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("python3-selenium is missing: not run")
    sys.exit(77)
if not shutil.which("chromedriver"):
    print("chromium-driver is missing: not run")
    sys.exit(77)
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core",
                   "axe.min.js")
if not os.path.exists(AXE):
    print("axe-core is missing (npm ci in tests/serve): not run")
    sys.exit(77)

TOOL, FIXTURES = sys.argv[1], os.path.abspath(sys.argv[2])
SCREENSHOT = sys.argv[3] if len(sys.argv) > 3 else None
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def utf16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


# Exports as they come: what the page should tell of each, the settings
# chosen, the command line that answers the same, and what the page must
# show. options: {control id: value}; columns: the boxes ticked, by label.
CASES = [
    {"name": "journals.csv",
     "bytes": b"title,issn,publisher\r\nNature,0028-0836,Example\r\n"
              b"The Lancet,\"ISSN 0140-673\",Example\r\nScience,0036-8076,Example\r\n"
              b"Junk,no number,Example\r\n",
     "kind": "csv", "told": {"option-delimiter": ",", "option-encoding": "UTF-8"},
     "columns": ["2: issn"],
     "command": ["--csv", "fix", "--column", "issn"],
     "counts": {("", "valid"): 1, ("", "completed"): 1, ("", "corrected"): 1, ("", "none"): 1},
     "problems": 3, "reason": "wrong check character"},
    # A spreadsheet's "Unicode text": UTF-16LE with a byte order mark.
    {"name": "holdings.txt",
     "bytes": utf16("title\tissn\r\nNature\t0028-0836\r\nNewsweek\t0028-960\r\n"
                    "Café Revue\t0028-0837\r\n"),
     "kind": "tsv", "told": {"option-encoding": "UTF-16", "option-delimiter": "tab"},
     "columns": ["2: issn"],
     "command": ["--tsv-in", "fix", "--encoding=UTF-16", "--column", "issn"],
     "counts": {("", "valid"): 1, ("", "completed"): 1, ("", "corrected"): 1},
     "problems": 2, "values": {"0028-960", "0028-0837"}},
    # European spreadsheets: semicolons, Windows-1252.
    {"name": "export.csv",
     "bytes": "titre;issn;eissn\r\nCafé Revue;0028-960;1476-4687\r\nNature;0028-0836;\r\n"
              .encode("cp1252"),
     "kind": "csv", "told": {"option-delimiter": ";", "option-encoding": "windows-1252"},
     "offered": ["1: titre", "2: issn", "3: eissn"],
     "columns": ["2: issn"],
     "command": ["--csv", "fix", "--delimiter=;", "--encoding=windows-1252", "--column", "issn"],
     "counts": {("", "valid"): 1, ("", "completed"): 1},
     "problems": 1, "values": {"0028-960"}},
    # Rows longer and shorter than the header, answered with reasons.
    {"name": "ragged.csv",
     "bytes": b"title,issn\nNature,0028-0836,extra1,extra2\nShort\nNews,0028-960\n",
     "kind": "csv", "columns": ["2: issn"], "options": {"option-reasons": True},
     "command": ["--csv", "fix", "--reasons", "--column", "issn"],
     "counts": {("", "valid"): 1, ("", "completed"): 1, ("", "empty"): 1,
                ("also said", "record longer than the header, answered"): 1,
                ("also said", "short record padded to the header's width"): 1},
     "notes": ["record longer than the header", "record shorter than the header"],
     "problems": 2, "outcomes": {"empty", "completed"}, "lines": {"3", "4"},
     "screenshot": True},
    # A header that holds a name twice: the columns given by number.
    {"name": "twice.csv",
     "bytes": b"issn,title,issn\n0028-0836,Nature,1476-4687\n0028-960,News,2163-0275\n",
     "kind": "csv", "columns": ["1: issn", "3: issn"],
     "command": ["--csv", "fix", "--column", "1", "--column", "3", "--name", "issn_1",
                 "--name", "issn_3"],
     "counts": {("issn_1", "valid"): 1, ("issn_1", "completed"): 1, ("issn_3", "valid"): 2},
     "problems": 1},
    # Not text at all: named, never sent.
    {"name": "cover.png", "bytes": b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR" + bytes(range(256)),
     "refused": "a PNG image"},
]


def marc_cut(work):
    """An ISO 2709 file of two records from serials.xml, the second cut."""
    xml = os.path.join(FIXTURES, "serials.xml")
    whole = subprocess.run(["yaz-marcdump", "-i", "marcxml", "-o", "marc", xml],
                           capture_output=True).stdout
    records = whole.split(b"\x1d")
    return records[0] + b"\x1d" + records[1][: len(records[1]) // 2]


work = tempfile.mkdtemp(prefix="check-page-")
server, base = serving.start(TOOL, temporary=work)

options = webdriver.ChromeOptions()
for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                 "--window-size=1280,1400", f"--user-data-dir={work}/profile"):
    options.add_argument(argument)
DOWNLOADS = os.path.join(work, "downloads")
options.add_experimental_option("prefs", {"download.default_directory": DOWNLOADS,
                                          "download.prompt_for_download": False})
browser = webdriver.Chrome(options=options)
wait = WebDriverWait(browser, 60)


def choose(path):
    browser.get(base + "/")
    wait.until(lambda b: b.execute_script("return document.getElementById('table-told')"
                                          ".textContent !== ''"))
    browser.find_element(By.ID, "file").send_keys(path)
    wait.until(lambda b: b.find_element(By.ID, "settings").is_displayed()
               or b.find_element(By.ID, "error").is_displayed())


def column_labels():
    return [label.text.strip() for label in
            browser.find_elements(By.CSS_SELECTOR, "#columns label")]


def set_columns(wanted):
    for label in browser.find_elements(By.CSS_SELECTOR, "#columns label"):
        box = label.find_element(By.TAG_NAME, "input")
        if box.is_selected() != (label.text.strip() in wanted):
            box.click()


def set_options(settings):
    for control_id, value in settings.items():
        control = browser.find_element(By.ID, control_id)
        if isinstance(value, bool):
            if control.is_selected() != value:
                control.click()
        else:
            Select(control).select_by_value(value)


def press_answer():
    browser.execute_script("document.body.dataset.done = ''")
    browser.find_element(By.ID, "answer").click()
    wait.until(lambda b: b.execute_script("return document.body.dataset.done") == "yes"
               or b.find_element(By.ID, "error").is_displayed())


def shown_counts():
    return {(row.get_attribute("data-group"), row.get_attribute("data-outcome")):
            int(row.get_attribute("data-count"))
            for row in browser.find_elements(By.CSS_SELECTOR, "#counts-body tr")}


def problem_rows():
    heads = [th.text for th in browser.find_elements(By.CSS_SELECTOR, "#problems-head th")]
    return [dict(zip(heads, (td.text for td in row.find_elements(By.TAG_NAME, "td"))))
            for row in browser.find_elements(By.CSS_SELECTOR, "#problems-body tr")]


def download(element_id):
    link = browser.find_element(By.ID, element_id)
    href = link.get_attribute("href")
    if href.startswith("blob:"):
        # Made by the page itself: downloaded as a user downloads it.
        saved = os.path.join(DOWNLOADS, link.get_attribute("download"))
        if os.path.exists(saved):
            os.remove(saved)
        link.click()
        wait.until(lambda b: os.path.exists(saved))
        with open(saved, "rb") as f:
            return f.read()
    with urllib.request.urlopen(href, timeout=30) as answer:
        return answer.read()


def command_line(arguments, path):
    """The command line's answer, the file read as the server reads an
    upload: from standard input."""
    with open(path, "rb") as f:
        return subprocess.run([TOOL, *arguments, "-"], stdin=f, capture_output=True)


def check_status_and_notes(expected, what):
    status = browser.find_element(By.ID, "status").text
    check(status.startswith(f"Exit status {expected.returncode}:") and len(status) > 20,
          f"{what}: the exit status in words ({status})")
    notes = [n.text for n in browser.find_elements(By.CSS_SELECTOR, "#notes li")]
    said = expected.stderr.decode("utf-8", "replace").strip().splitlines()[:-1]
    check(len(notes) == len(said), f"{what}: every note shown ({notes} for {said})")
    return notes


def run_case(case):
    path = os.path.join(work, case["name"])
    with open(path, "wb") as f:
        f.write(case["bytes"])
    what = case["name"]
    choose(path)
    if "refused" in case:
        error = browser.find_element(By.ID, "error")
        check(error.is_displayed() and case["refused"] in error.text
              and not browser.find_element(By.ID, "settings").is_displayed(),
              f"{what}: named as {case['refused']} and not sent ({error.text})")
        return
    check(browser.find_element(By.ID, "kind").get_attribute("value") == case["kind"],
          f"{what} is told as {case['kind']}")
    for control_id, value in case.get("told", {}).items():
        told = browser.find_element(By.ID, control_id).get_attribute("value")
        check(told == value, f"{what}: {control_id} told as {value} ({told})")
    if "offered" in case:
        check(column_labels() == case["offered"], f"{what}: the columns ({column_labels()})")
    set_columns(case["columns"])
    set_options(case.get("options", {}))
    press_answer()
    check(not browser.find_element(By.ID, "error").is_displayed(),
          f"{what}: answered ({browser.find_element(By.ID, 'error').text})")
    expected = command_line(case["command"], path)
    check(download("download-answered") == expected.stdout,
          f"{what}: the answered file is issn {' '.join(case['command'])}'s output byte for byte")
    counts = shown_counts()
    for key, count in case["counts"].items():
        check(counts.get(key) == count, f"{what}: {key} counted {count} ({counts})")
    summary = expected.stderr.decode("utf-8", "replace").strip().splitlines()[-1]
    for (group, word), count in counts.items():
        check(re.search(rf"\b{count} {re.escape(word)}\b", summary),
              f"{what}: the page's count {count} {word} is the command line's ({summary})")
    notes = check_status_and_notes(expected, what)
    for note in case.get("notes", []):
        check(any(note in n for n in notes), f"{what}: the note '{note}' shown ({notes})")
    rows = problem_rows()
    check(len(rows) == case["problems"], f"{what}: {case['problems']} problem rows ({rows})")
    if "values" in case:
        check({r["value"] for r in rows} == case["values"], f"{what}: the values ({rows})")
    if "lines" in case:
        check({r["line"] for r in rows} == case["lines"], f"{what}: the lines, as the notes name them ({rows})")
    if "outcomes" in case:
        check({r["outcome"] for r in rows} == case["outcomes"], f"{what}: the outcomes ({rows})")
    check(all(r.get("reason") for r in rows), f"{what}: each problem with its reason ({rows})")
    if "reason" in case:
        check(any(case["reason"] in r["reason"] for r in rows), f"{what}: the reasons ({rows})")
    labels = browser.execute_script(
        "return [...document.querySelectorAll('#chart text')].map(t => t.textContent)")
    check(all(f"{word}" in " ".join(labels) for (_, word) in counts if _ != "also said"),
          f"{what}: the chart's labels whole ({labels})")
    if case.get("screenshot") and SCREENSHOT:
        # The whole page, from the file chosen to the problem rows.
        height = browser.execute_script("return document.documentElement.scrollHeight")
        browser.set_window_size(1280, height + 120)
        browser.save_screenshot(SCREENSHOT)
        browser.set_window_size(1280, 1400)


def check_axe(what):
    with open(AXE, encoding="utf-8") as f:
        browser.execute_script(f.read())
    result = browser.execute_async_script(
        "axe.run(document, {resultTypes: ['violations']}).then(r => arguments[0]("
        "r.violations.map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' ')).join(', '))))")
    check(not result, f"{what}: no accessibility violations ({result})")


try:
    for case in CASES:
        run_case(case)
        if case["name"] == "ragged.csv":
            check_axe("the page after a run")

    # A cut MARC record: said, and the status says the file was not read whole.
    if "without YAZ" not in subprocess.run([TOOL, "help", "marc"], capture_output=True,
                                           text=True).stdout:
        cut = os.path.join(work, "cut.mrc")
        with open(cut, "wb") as f:
            f.write(marc_cut(work))
        choose(cut)
        check(browser.find_element(By.ID, "kind").get_attribute("value") == "marc",
              "cut.mrc is told as marc")
        press_answer()
        expected = command_line(["marc", "--fix", os.path.join(work, "cut-mended.mrc")], cut)
        check(expected.returncode == 2, "the command line reads the cut record as not whole")
        notes = check_status_and_notes(expected, "cut.mrc")
        check("not read whole" in browser.find_element(By.ID, "summary").text
              and browser.find_element(By.ID, "status").text.startswith("Exit status 2"),
              "cut.mrc: the record not read whole said, with status 2")
        check("None found in what was read" in browser.find_element(By.ID, "problems-none").text
              or problem_rows(), "cut.mrc: no problems is not said as a clean file")
        check(any(c == 1 and "not read whole" in w for (_, w), c in shown_counts().items()),
              f"cut.mrc: the record not read whole counted ({shown_counts()})")

        # MARC records, mended.
        marc = os.path.join(FIXTURES, "serials.xml")
        choose(marc)
        press_answer()
        mended = os.path.join(work, "expected.xml")
        subprocess.run([TOOL, "marc", "--fix", mended, marc], capture_output=True)
        with open(mended, "rb") as f:
            check(download("download-mended") == f.read(),
                  "the mended records are issn marc --fix's byte for byte")
        check(problem_rows(), "MARC problem rows")

    # A KBART list: its problems filtered by outcome, and downloaded.
    kbart = os.path.join(FIXTURES, "kbart", "Northwind_Global_AllJournals_2026-11-01.txt")
    choose(kbart)
    check(browser.find_element(By.ID, "kind").get_attribute("value") == "kbart",
          "the title list is told as kbart")
    press_answer()
    expected = command_line(["kbart", "--fix", os.path.join(work, "mended.txt")], kbart)
    check(download("download-report") == expected.stdout, "the report is issn kbart --fix's")
    report = list(csv.reader(io.StringIO(expected.stdout.decode()), delimiter="\t"))
    outcome = report[0].index("outcome")
    Select(browser.find_element(By.ID, "filter-outcome")).select_by_value("form")
    wait.until(lambda b: all(r["outcome"] == "form" for r in problem_rows()))
    wanted = [r for r in report[1:] if len(r) > outcome and r[outcome] == "form"]
    check(len(problem_rows()) == len(wanted) > 1,
          f"the filter shows the {len(wanted)} form rows ({problem_rows()})")
    problems_csv = list(csv.reader(io.StringIO(download("download-problems").decode())))
    check(problems_csv[0] == report[0] and problems_csv[1:] == wanted,
          f"the problem rows downloaded are the report's form rows ({problems_csv})")

    # By keyboard alone: the file chooser, the settings, the button.
    csv_path = os.path.join(work, "journals.csv")
    choose(csv_path)
    reached = set()
    browser.execute_script("document.activeElement.blur()")
    for _ in range(20):
        webdriver.ActionChains(browser).send_keys(Keys.TAB).perform()
        reached.add(browser.switch_to.active_element.get_attribute("id"))
    check({"file", "kind", "command", "option-delimiter", "option-encoding", "option-reasons",
           "answer"} <= reached,
          f"every control reached by the Tab key ({sorted(r for r in reached if r)})")
    browser.execute_script("document.body.dataset.done = ''")
    browser.execute_script("document.getElementById('answer').focus()")
    webdriver.ActionChains(browser).send_keys(Keys.ENTER).perform()
    wait.until(lambda b: b.execute_script("return document.body.dataset.done") == "yes")
    check(shown_counts(), "answered from the keyboard")
    reached = set()
    for _ in range(40):
        webdriver.ActionChains(browser).send_keys(Keys.TAB).perform()
        reached.add(browser.switch_to.active_element.get_attribute("id"))
    check({"download-answered", "filter-outcome", "filter-column", "download-problems",
           "problems-box"} <= reached,
          f"the results' controls reached by the Tab key ({sorted(r for r in reached if r)})")

    # 200% zoom: half the width, nothing beyond the page's edge; an ISSN
    # never broken in its cell.
    browser.set_window_size(640, 1400)
    overflow = browser.execute_script(
        "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
    check(overflow <= 0, f"nothing runs off the page at 200% zoom ({overflow} px)")
    broken = browser.execute_script(
        "return [...document.querySelectorAll('#problems-body td.code')]"
        ".filter(td => td.getClientRects().length && td.textContent &&"
        " (() => { const r = document.createRange(); r.selectNodeContents(td);"
        " return r.getClientRects().length > 1; })()).map(td => td.textContent)")
    check(not broken, f"no ISSN or outcome broken over lines ({broken})")
finally:
    browser.quit()
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=30)
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("issn serve's page: every answer as expected")
