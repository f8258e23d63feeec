#!/usr/bin/python3
"""The help window as a screen reader sees it, over AT-SPI: caption, one read-only text with the
focus, the caret at the start, the text equal to the document; the caret follows the keys; Escape
closes the window (and ends the little program)."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
import atspi_dump as ad  # noqa: E402
import pyatspi  # noqa: E402

program, data = sys.argv[2], sys.argv[3]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message)


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True, timeout=10)


def text_object(window):
    found = []

    def walk(acc, depth):
        if acc is None or depth > 6:
            return
        if acc.getRole() == pyatspi.ROLE_TEXT:
            found.append(acc)
        for i in range(acc.childCount):
            walk(acc.getChildAtIndex(i), depth + 1)
    walk(window, 0)
    return found


def caret_is(text, offset):
    return ad.wait_until(lambda: text.caretOffset == offset, 5) or text.caretOffset == offset


def show(folder, name, content):
    caption = f"{name} - Sonavo"
    process = subprocess.Popen([program, folder, name])
    try:
        app = ad.wait_for_app("Sonavo")
        window = ad.wait_for_window(app, caption)
        window_id = subprocess.run(["xdotool", "search", "--sync", "--name", f"^{caption}$"], check=True,
                                   capture_output=True, text=True, timeout=10).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=10)
        texts = text_object(window)
        check(len(texts) == 1, f"{name}: one text object, got {len(texts)}")
        if not texts:
            return
        acc = texts[0]
        node = ad.node(acc, depth=0)
        for state in ("read_only", "focusable", "multi_line"):
            check(state in node["states"], f"{name}: text is not {state}: {node['states']}")
        check("editable" not in node["states"], f"{name}: text is editable")
        check(ad.wait_until(lambda: "focused" in ad.node(acc, depth=0)["states"], 5), f"{name}: text has no focus")
        text = acc.queryText()
        check(text.getText(0, -1) == content, f"{name}: the text differs from the file")
        check(text.caretOffset == 0, f"{name}: caret at {text.caretOffset}, not 0")

        # The caret follows the keys, so the screen reader reads the line and the word it reaches.
        first_line_end = content.index("\n") + 1
        key("Down")
        check(caret_is(text, first_line_end), f"{name}: Down: caret {text.caretOffset}, want {first_line_end}")
        line = text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
        second = content[first_line_end:content.index("\n", first_line_end)]
        check(line[0].rstrip("\n") == second, f"{name}: line at the caret {line[0]!r}, want {second!r}")
        key("ctrl+End")
        check(caret_is(text, len(content)), f"{name}: Ctrl+End: caret {text.caretOffset}, want {len(content)}")
        key("ctrl+Home")
        check(caret_is(text, 0), f"{name}: Ctrl+Home: caret {text.caretOffset}")
        key("x", "Delete")
        check(text.getText(0, -1) == content, f"{name}: typing changed the text")

        key("Escape")
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            check(False, f"{name}: Escape did not close the window")
    finally:
        if process.poll() is None:
            process.terminate()
            process.wait(timeout=10)


with tempfile.TemporaryDirectory() as folder:
    small = "Erste Zeile mit Umlauten: äöü ß\nZweite Zeile\n\nLetzte Zeile\n"
    with open(os.path.join(folder, "Kurztasten.txt"), "w", encoding="utf-8") as f:
        f.write(small)
    show(folder, "Kurztasten.txt", small)

# The shipped manual, as the user gets it with F1.
with open(os.path.join(data, "Sonavo-Hilfe.txt"), encoding="utf-8") as f:
    manual = f.read()
show(data, "Sonavo-Hilfe.txt", manual)

print("FAILED" if failures else "OK", len(failures))
sys.exit(1 if failures else 0)
