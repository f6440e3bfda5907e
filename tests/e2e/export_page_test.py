#!/usr/bin/env python3
"""The exported web page in a real browser.

Exports the board of export_page/board.txt (a hostile listing and a CD-ROM
area) with build/rozodedu, opens the page in headless Chromium through
WebDriver and checks what a visitor gets: every entry, hostile text shown as
text and never run, ANSI colours as colours, the filter box, no overflow at
phone and desktop widths (a screenshot of each is kept), no escape byte.

    export_page_test.py PROGRAM MKBOARD ARTEFACT_DIR
Exit 0 when every check holds, 1 when one fails, 77 (skipped) when
Chromium, its driver or Selenium is not installed.
"""
import base64
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BOARD = os.path.join(HERE, "export_page", "board.txt")
CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"

EXPECTED_NAMES = ["CALC.COM", "EVIL.ZIP", "COLOUR.ZIP", "BOXES.ZIP", "LONGLINE.TXT", "ODDSIZE.ZIP",
                  "AMPS.TXT", "ATLAS.ZIP", "CHESS.ZIP"]
HOSTILE_TEXT = "<script>window.__pwned=1</script> is only text"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def export(program, board_dir, drives, fmt, output):
    run = subprocess.run([program, "export", "all", "--format", fmt, "--output", output],
                         cwd=board_dir, env=dict(os.environ, ROZODEDU_DRIVES=drives),
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    check(run.returncode == 0, f"export --format {fmt} exits 0, not {run.returncode}: {run.stderr!r}")


def check_bytes(page):
    raw = open(page, "rb").read()
    check(b"\x1b" not in raw, "no ESC byte in the page")
    controls = sorted({b for b in raw if b < 0x20 and b != 0x0A})
    check(not controls, f"no control byte but LF in the page: {controls}")
    text = raw.decode("utf-8")  # raises when the page is not UTF-8
    check(not re.search(r"(src|href)\s*=\s*[\"']?(https?:|//)", text), "no external file")
    scripts = re.findall(r"<script>(.*?)</script>", text, re.S)
    check(len(scripts) == 1, f"one script in the page source, not {len(scripts)}")
    digest = "sha256-" + base64.b64encode(hashlib.sha256(scripts[0].encode()).digest()).decode()
    check(f"script-src '{digest}'" in text,
          f"the content policy names the script's hash (kFilterScriptHash = \"{digest}\")")


def check_json(path):
    document = json.load(open(path, encoding="utf-8"))
    names = [e["name"] for a in document["areas"] for e in a["entries"]]
    check(names == EXPECTED_NAMES, f"the JSON holds every entry: {names}")
    odd = [e for a in document["areas"] for e in a["entries"] if e["name"] == "ODDSIZE.ZIP"][0]
    check(odd["size"] is None and odd["size_text"] == "-5" and odd["date"] is None
          and odd["date_text"] == "13-45-99", f"unreadable fields keep their text: {odd}")


def browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    profile = tempfile.mkdtemp(prefix="rozodedu-chromium-")
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1280,900"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    return driver, profile


def visible_names(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('tbody tr'))"
        ".filter(r => r.offsetParent !== null).map(r => r.querySelector('td.name').textContent);")


def check_page(driver, page, artefacts):
    from selenium.webdriver.common.by import By

    driver.get("file://" + page)
    names = [e.text for e in driver.find_elements(By.CSS_SELECTOR, "td.name")]
    check(names == EXPECTED_NAMES, f"every entry on the page: {names}")
    desc = driver.execute_script(
        "return Array.from(document.querySelectorAll('tbody tr')).find("
        "r => r.querySelector('td.name').textContent === 'EVIL.ZIP').querySelector('td.desc').textContent;")
    check(desc.startswith(HOSTILE_TEXT + "\n<img src=x onerror="), f"the hostile description is text: {desc!r}")
    check(driver.execute_script("return window.__pwned === undefined;"), "no hostile script ran")
    check(driver.execute_script("return document.querySelectorAll('script').length;") == 1, "one script")
    check(driver.execute_script("return document.querySelectorAll('img, b').length;") == 0,
          "no element from the listing's markup")
    heading = driver.find_element(By.CSS_SELECTOR, "#area-1 h2").text
    check(heading == "Area 1: Uploads <b>&amp;</b>", f"the area name is text: {heading!r}")
    red = driver.execute_script(
        "var s = Array.from(document.querySelectorAll('td.desc span'))"
        ".find(s => s.textContent === 'Bright red'); return s && getComputedStyle(s).color;")
    check(red == "rgb(255, 85, 85)", f"ESC [1;31m is bright red: {red}")
    colour_text = driver.execute_script(
        "return Array.from(document.querySelectorAll('tbody tr')).find("
        "r => r.querySelector('td.name').textContent === 'COLOUR.ZIP').querySelector('td.desc').textContent;")
    check(colour_text == "Bright red and blue ground plain\nSecond line in brown",
          f"escape sequences leave only their text: {colour_text!r}")

    box = driver.find_element(By.ID, "filter")
    check(box.is_displayed(), "the filter box is shown")
    for typed, expected in [("chess", ["CHESS.ZIP"]), ("CALC", ["CALC.COM"]),
                            ("script", ["EVIL.ZIP"]), ("zzz-nothing", [])]:
        box.clear()
        box.send_keys(typed)
        check(visible_names(driver) == expected, f"filter {typed!r} keeps {expected}: {visible_names(driver)}")
    check(not driver.find_element(By.ID, "area-1").is_displayed(), "an area with no match is hidden")
    shown = driver.find_element(By.ID, "shown").text
    check(shown == "0 of 9 files", f"the count of rows shown: {shown!r}")
    box.clear()
    box.send_keys("x")
    box.send_keys("\b")
    check(visible_names(driver) == EXPECTED_NAMES, "an empty filter shows every row")

    for width in (400, 1280):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 600})
        sizes = driver.execute_script(
            "return [window.innerWidth, document.documentElement.scrollWidth, document.body.scrollWidth];")
        check(sizes[0] == width, f"the window is {width} px wide: {sizes}")
        check(sizes[1] <= sizes[0] and sizes[2] <= sizes[0], f"nothing overflows at {width} px: {sizes}")
        shot = os.path.join(artefacts, f"export-page-{width}.png")
        driver.save_screenshot(shot)
        check(os.path.getsize(shot) > 1000, f"a screenshot at {width} px")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    program, mkboard, artefacts = sys.argv[1:]
    if not os.path.exists(program):
        print(f"SKIP: {program} is not built")
        return 77
    try:
        import selenium  # noqa: F401
    except ImportError:
        print("SKIP: python3-selenium is not installed")
        return 77
    if not (os.path.exists(CHROMIUM) and os.path.exists(DRIVER)):
        print("SKIP: chromium or chromium-driver is not installed")
        return 77
    os.makedirs(artefacts, exist_ok=True)
    root = tempfile.mkdtemp(prefix="rozodedu-page-")
    profile = None
    try:
        board_dir = subprocess.run([mkboard, BOARD, root + "/drives"], check=True, capture_output=True,
                                   text=True).stdout.strip()
        drives = f"C={root}/drives/c;D={root}/drives/d"
        page = os.path.join(artefacts, "export-page.html")
        export(program, board_dir, drives, "html", page)
        export(program, board_dir, drives, "json", os.path.join(root, "export.json"))
        check_bytes(page)
        check_json(os.path.join(root, "export.json"))
        driver, profile = browser()
        try:
            check_page(driver, page, artefacts)
        finally:
            driver.quit()
    finally:
        shutil.rmtree(root, ignore_errors=True)
        if profile:
            shutil.rmtree(profile, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("every check held; screenshots in", artefacts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
