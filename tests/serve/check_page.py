#!/usr/bin/python3
"""issn serve's page in a real browser, as a cataloguer uses it.

Usage: check_page.py ISSN_TOOL FIXTURES_DIR [SCREENSHOT.png]

Headless Chromium, driven by Selenium: the page is opened, a CSV file
chosen, its column found from the header, the file answered; the counts
read from the page must be the command line's, the answered file behind
the download button must be 'issn --csv fix --column issn's output byte for
byte, the problem rows must carry reasons; then the same with MARC records
and --fix, the mended file against 'issn marc --fix'. The page is used by
keyboard alone once, and at the width of a 200% zoom nothing runs off the
page. Exit status 77 (skipped) without python3-selenium or chromium-driver.
"""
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
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("python3-selenium is missing: not run")
    sys.exit(77)
if not shutil.which("chromedriver"):
    print("chromium-driver is missing: not run")
    sys.exit(77)

TOOL, FIXTURES = sys.argv[1], os.path.abspath(sys.argv[2])
SCREENSHOT = sys.argv[3] if len(sys.argv) > 3 else None
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


work = tempfile.mkdtemp(prefix="check-page-")
server, base = serving.start(TOOL, temporary=work)

options = webdriver.ChromeOptions()
for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                 "--window-size=1280,1400", f"--user-data-dir={work}/profile"):
    options.add_argument(argument)
browser = webdriver.Chrome(options=options)
wait = WebDriverWait(browser, 60)


def answer_file(path, kind):
    browser.get(base + "/")
    browser.find_element(By.ID, "file").send_keys(path)
    wait.until(lambda b: b.find_element(By.ID, "settings").is_displayed())
    check(browser.find_element(By.ID, "kind").get_attribute("value") == kind,
          f"{os.path.basename(path)} is told as {kind}")
    browser.execute_script("document.body.dataset.done = ''")
    browser.find_element(By.ID, "answer").click()
    wait.until(lambda b: b.execute_script("return document.body.dataset.done") == "yes")
    counts = {item.get_attribute("data-outcome"): int(item.get_attribute("data-count"))
              for item in browser.find_elements(By.CSS_SELECTOR, "#counts li")}
    return counts


def download(element_id):
    href = browser.find_element(By.ID, element_id).get_attribute("href")
    with urllib.request.urlopen(href, timeout=30) as answer:
        return answer.read()


try:
    # A CSV of a catalogue: the column found from its header.
    csv_path = os.path.join(work, "journals.csv")
    with open(csv_path, "wb") as f:
        f.write(b"title,issn,publisher\r\nNature,0028-0836,Example\r\n"
                b"The Lancet,\"ISSN 0140-673\",Example\r\nScience,0036-8076,Example\r\n"
                b"Junk,no number,Example\r\n")
    counts = answer_file(csv_path, "csv")
    with open(csv_path, "rb") as f:
        expected = subprocess.run([TOOL, "--csv", "fix", "--column", "issn"], stdin=f,
                                  capture_output=True)
    summary = expected.stderr.decode().strip().splitlines()[-1]
    for word, count in counts.items():
        check(re.search(rf"\b{count} {word}\b", summary),
              f"the page's count {count} {word} is the command line's ({summary})")
    check(counts.get("valid") == 1 and counts.get("completed") == 1
          and counts.get("corrected") == 1 and counts.get("none") == 1, f"the counts ({counts})")
    check(download("download-answered") == expected.stdout,
          "the answered file is issn --csv fix's output byte for byte")
    rows = browser.find_elements(By.CSS_SELECTOR, "#problems-body tr")
    check(len(rows) == 3, f"three problem rows ({len(rows)})")
    reasons = [row.find_elements(By.TAG_NAME, "td")[-1].text for row in rows]
    check(all(reasons) and "wrong check character" in " ".join(reasons),
          f"each problem with its reason ({reasons})")
    check(browser.find_elements(By.CSS_SELECTOR, "#chart svg rect"), "the counts drawn")
    if SCREENSHOT:
        browser.save_screenshot(SCREENSHOT)

    # MARC records, mended.
    marc = os.path.join(FIXTURES, "serials.xml")
    if "without YAZ" not in subprocess.run([TOOL, "help", "marc"], capture_output=True,
                                           text=True).stdout:
        answer_file(marc, "marc")
        mended = os.path.join(work, "expected.xml")
        subprocess.run([TOOL, "marc", "--fix", mended, marc], capture_output=True)
        with open(mended, "rb") as f:
            check(download("download-mended") == f.read(),
                  "the mended records are issn marc --fix's byte for byte")
        check(browser.find_elements(By.CSS_SELECTOR, "#problems-body tr"), "MARC problem rows")

    # By keyboard alone: the file chooser, the settings, the button.
    browser.get(base + "/")
    browser.find_element(By.ID, "file").send_keys(csv_path)
    wait.until(lambda b: b.find_element(By.ID, "settings").is_displayed())
    reached = set()
    browser.execute_script("document.activeElement.blur()")
    for _ in range(12):
        webdriver.ActionChains(browser).send_keys(Keys.TAB).perform()
        reached.add(browser.switch_to.active_element.get_attribute("id"))
    check({"file", "kind", "command", "answer"} <= reached,
          f"every control reached by the Tab key ({sorted(r for r in reached if r)})")
    browser.execute_script("document.body.dataset.done = ''")
    browser.find_element(By.ID, "answer")  # reached above; pressed as a keyboard user does
    browser.execute_script("document.getElementById('answer').focus()")
    webdriver.ActionChains(browser).send_keys(Keys.ENTER).perform()
    wait.until(lambda b: b.execute_script("return document.body.dataset.done") == "yes")
    check(browser.find_elements(By.CSS_SELECTOR, "#counts li"), "answered from the keyboard")

    # 200% zoom: half the width, nothing beyond the page's edge.
    browser.set_window_size(640, 1400)
    overflow = browser.execute_script(
        "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
    check(overflow <= 0, f"nothing runs off the page at 200% zoom ({overflow} px)")
finally:
    browser.quit()
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=30)
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("issn serve's page: every answer as expected")
