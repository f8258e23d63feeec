#!/usr/bin/python3
"""What a blind user hears from Orca in the help window: the document's first line when the window
opens, then each line with Down and Up (run inside with-orca). Word moves are checked by the caret
offsets in help_window_test.cpp: Orca's word echo depends on key events that a busy machine delays.

  orca_help_window_test.py FIXTURES PROGRAM
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, sys.argv[1])
import orca_spoken  # noqa: E402

LINES = ["Sonavo Hilfe zum Vorlesen", "Mediathek füllen mit Strg Umschalt C", "Playlist speichern mit F2"]

# key pressed, what Orca must say after it, whether that is the whole utterance
STEPS = [
    ("Down", LINES[1], True),
    ("Down", LINES[2], True),
    ("Up", LINES[1], True),
]


def press(key):
    # With Orca running, a chord goes in as separate steps, or Orca may see the keys apart.
    *mods, last = key.split("+")
    for m in mods:
        subprocess.run(["xdotool", "keydown", m], check=True, timeout=10)
        time.sleep(0.2)
    subprocess.run(["xdotool", "key", last], check=True, timeout=10)
    for m in reversed(mods):
        time.sleep(0.2)
        subprocess.run(["xdotool", "keyup", m], check=True, timeout=10)


def main(program):
    spoken = orca_spoken.Spoken()
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "Sonavo-Hilfe.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(LINES) + "\n")
        try:
            with orca_spoken.running([program, folder, "Sonavo-Hilfe.txt"]):
                orca_spoken.focus_window("Sonavo-Hilfe.txt - Sonavo")
                spoken.wait_for(LINES[0])
                for key, expected, exact in STEPS:
                    spoken.mark()
                    press(key)
                    spoken.wait_for(expected, exact=exact)
                    print(f"ok   {key}: {expected}")
        except AssertionError as error:
            print("FAIL", error)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[2]))
