#!/usr/bin/python3
"""After a dialog closes, the window that opened it is active again with the focus where it was
(run inside with-orca, under its window manager). Over a playlist of generated titles in the real
program: from the playlist, a file dialog (Ctrl+L), a folder dialog (Ctrl+O) and the playlist copy
dialog (Ctrl+Shift+P) are each opened and closed with Escape several times, and the folder dialog
is also closed with a typed empty folder and Enter, whose box Enter closes; after every close Down
reads the next playlist entry and Ctrl+1 the title line.

  orca_dialog_return_test.py FIXTURES PROGRAM
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, sys.argv[1])
import orca_spoken  # noqa: E402

ROUNDS = 4
TITLES = 4 * ROUNDS + 2
# The folder dialog starts in the home folder, then in the folder chosen last: a typed "Leer" each
# round goes one folder deeper, and none holds audio files. A short name, since xdotool drops a key
# now and then on a loaded machine.
EMPTY = "Leer"
# Orca is slow on a loaded machine; a dead window stays silent however long one waits.
TIMEOUT = 45

# key, what Orca says once the dialog is open, how it is closed: Escape, or a typed empty folder and
# Enter, which closes the folder dialog and opens a box that Enter closes.
DIALOGS = [
    ("ctrl+l", "Lade Playlist", "escape"),
    ("ctrl+o", "Wurzelverzeichnis", "escape"),
    ("ctrl+shift+p", "Playlist kopieren", "escape"),
    ("ctrl+o", "Wurzelverzeichnis", "empty folder"),
]


def main(program):
    folder, config = orca_spoken.music_and_settings()
    os.makedirs(os.path.join(os.environ["HOME"], *[EMPTY] * ROUNDS), exist_ok=True)
    for i in range(1, TITLES + 1):
        orca_spoken.make_title(f"{folder}/Lied {i}.mp3", f"Interpret {i}", f"Lied {i}", seconds=1)
    orca_spoken.write_playlist(folder + "/liste.m3u", [f"Lied {i}.mp3" for i in range(1, TITLES + 1)])
    orca_spoken.write_ini(config, playlist=folder + "/liste.m3u")
    caption = "liste.m3u - Sonavo V1.02"
    spoken = orca_spoken.Spoken()
    failed = 0
    try:
        with orca_spoken.running([program]):
            orca_spoken.focus_window(caption)
            spoken.wait_for(caption, timeout=20)
            spoken.wait_for("Interpret 1 | Lied 1", timeout=20)
            for round_ in range(1, ROUNDS + 1):
                for key, opened, close in DIALOGS:
                    failed |= close_and_hear(spoken, f"round {round_}: {key}, {close}", key, opened, close)
    except AssertionError as error:
        print("FAIL", error)
        return 1
    return failed


def close_and_hear(spoken, name, key, opened, close):
    """From the playlist: the dialog opens and is read and is closed, Down reads the next entry and
    Ctrl+1 the title line; returns 1 when something was not heard."""
    try:
        time.sleep(0.5)
        spoken.mark()
        orca_spoken.key("ctrl+2")
        said = spoken.wait_for("Interpret ", timeout=TIMEOUT)
        entry = int(re.search(r"Interpret (\d+) \|", next(line for line in said if "Interpret " in line)).group(1))
        time.sleep(0.5)
        spoken.mark()
        orca_spoken.key(key)
        try:
            spoken.wait_for(opened, timeout=TIMEOUT)
            time.sleep(1)
        finally:
            spoken.mark()
            if close == "escape":
                orca_spoken.key("Escape")
            else:
                subprocess.run(["xdotool", "type", "--delay", "50", EMPTY], check=True, timeout=60)
                time.sleep(0.5)
                orca_spoken.key("Return")
                spoken.wait_for("keine Audiodateien gefunden", timeout=TIMEOUT)
                time.sleep(1)
                orca_spoken.key("Return")
        time.sleep(1)
        orca_spoken.key("Down")
        said = spoken.wait_for(f"Interpret {entry + 1} | Lied {entry + 1}", timeout=TIMEOUT)
        print(f"ok   {name}, Down:", said)
        time.sleep(0.5)
        spoken.mark()
        orca_spoken.key("ctrl+1")
        said = spoken.wait_for("Titel read only text", timeout=TIMEOUT)
        print(f"ok   {name}, ctrl+1:", said)
        return 0
    except AssertionError as error:
        print(f"FAIL {name}:", error)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[2]))
