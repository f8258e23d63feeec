#!/usr/bin/python3
"""The installed package, checked by hand after `sudo apt install ./sonavo_*.deb` (it needs the
package installed, so it is not part of the test suite):

  tests/fixtures/with-xvfb-atspi /usr/bin/python3 tests/packaging/installed_check.py tests/fixtures

Starts Sonavo the way its desktop entry does, with a fresh settings folder; the started program is
/usr/bin/sonavo, the help items are enabled (their files are found in /usr/share/sonavo), the
updater's item is hidden, and F1 shows /usr/share/sonavo/Sonavo-Hilfe.txt in the help window.
"""

import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
import atspi_dump as ad  # noqa: E402
import pyatspi  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message)


def exec_line(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("Exec="):
                return shlex.split(line[len("Exec="):].strip())
    return []


def main_window(app):
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name.endswith("Sonavo V1.02"):
            return child
    return None


argv = exec_line("/usr/share/applications/sonavo.desktop")
check(argv == ["sonavo"], f"Exec gives {argv}")
with tempfile.TemporaryDirectory() as config:
    os.makedirs(os.path.join(config, "Sonavo"))
    with open(os.path.join(config, "Sonavo", "Sonavo.ini"), "w") as ini:
        ini.write("[MainForm]\r\nShowSplashScreen=0\r\n")
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    process = subprocess.Popen(argv, cwd="/", env=env)
    try:
        app = ad.wait_for_app("Sonavo", 30)
        window = ad.wait_until(lambda: main_window(app), 30)
        check(window is not None, "no main window")
        check(os.path.realpath(f"/proc/{process.pid}/exe") == "/usr/bin/sonavo", "not /usr/bin/sonavo")
        tree = ad.node(window)
        for item in ("Hilfe...", "Kurztasten...", "Programm-Änderungen..."):
            nodes = ad.find_all(tree, role="menu item", name=item)
            check(nodes and "enabled" in nodes[0]["states"], f"'{item}' is not enabled: {nodes}")
        # In a closed menu a shown item is "enabled"; a hidden one has no states at all.
        updater = [n for n in ad.find_all(tree, role="menu item", name="Programm-Aktualisierung...")
                   if "enabled" in n["states"]]
        check(not updater, f"the updater's item is shown: {updater}")
        print("main window:", window.name)

        wid = subprocess.run(["xdotool", "search", "--sync", "--name", "Sonavo V1.02$"], check=True,
                             capture_output=True, text=True, timeout=20).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "F1"], check=True, timeout=10)
        help_window = ad.wait_for_window(app, "Sonavo-Hilfe.txt - Sonavo", 20)
        texts = [n for n in ad.find_all(ad.node(help_window), role="text")]
        with open("/usr/share/sonavo/Sonavo-Hilfe.txt", encoding="utf-8") as f:
            manual = f.read()
        found = []

        def walk(acc, depth=0):
            if acc is None or depth > 6:
                return
            if acc.getRole() == pyatspi.ROLE_TEXT:
                found.append(acc)
            for i in range(acc.childCount):
                walk(acc.getChildAtIndex(i), depth + 1)
        walk(help_window)
        check(found and found[0].queryText().getText(0, -1) == manual,
              "the help window does not show /usr/share/sonavo/Sonavo-Hilfe.txt")
        print("help window:", help_window.name, "-", len(manual), "characters,", len(texts), "text")
    finally:
        process.terminate()
        process.wait(timeout=20)

print("FAILED" if failures else "OK", len(failures))
sys.exit(1 if failures else 0)
