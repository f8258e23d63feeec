#!/usr/bin/python3
"""What Orca says in the random playlist and playlist copy dialogs of the real program (run inside
with-orca): every field named when entered, the copy's progress by Tab to the status text.

  orca_random_copy_test.py FIXTURES PROGRAM CLI
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, sys.argv[1])
import orca_spoken  # noqa: E402



# keys, phrases Orca must say after them (in any order)
RANDOM_STEPS = [
    ("ctrl+shift+z", ["Zufallsplaylist erstellen und anhängen", "Anzahl", "7"]),
    ("Tab", ["Dauer begrenzen", "not checked"]),
    ("space", ["checked"]),
    ("Tab", ["Mindestdauer 1:00m spin button"]),
    ("Tab", ["Höchstdauer 4:00m spin button"]),
    ("Tab", ["Jahr begrenzen", "not checked"]),
    ("shift+Tab", ["Höchstdauer 4:00m"]),
    ("shift+Tab", ["Mindestdauer 1:00m"]),
    ("shift+Tab", ["Dauer begrenzen"]),
    ("space", ["not checked"]),
    # OK appends the three library titles; the box says so.
    ("Return", ["Zufällig hinzugefügte Titel: 3"]),
    ("Return", ["Playlist"]),
    ("ctrl+1", ["Titel read only text"]),
]

COPY_STEPS = [
    ("ctrl+shift+p", ["Playlist kopieren", "Zielordner"]),
    ("Tab", ["Zielordner auswählen"]),
    # On Linux Qt gives a combo box its value as name: Orca reads the chosen rule.
    ("Tab", ["Dateinamen belassen combo box"]),
    ("Tab", ["Leerzeichen durch", "not checked"]),
    ("Tab", ["Playlist-Datei im Zielordner erstellen", "checked"]),
    ("Tab", ["Fenster nach Kopieren schließen", "not checked"]),
    ("Tab", ["Starten"]),
    # The copy of three small files ends at once and puts the focus on its status text.
    ("space", []),
    ("shift+Tab", ["Starten push button"]),
    # The progress is a status text that Tab reaches; the finished copy reads "Fertig".
    ("Tab", ["Fertig"]),
    ("Escape", ["Titel read only text"]),
]


def main(program, cli):
    folder, config, target = orca_spoken.music_and_settings("Stick")
    files = []
    for i in (1, 2, 3):
        files.append(f"{folder}/Lied {i}.mp3")
        orca_spoken.make_title(files[-1], f"Interpret {i}", f"Lied {i}", seconds=5)
    orca_spoken.write_playlist(folder + "/drei.m3u", [f"Lied {i}.mp3" for i in (1, 2, 3)])
    subprocess.run([cli, "library", "add", folder + "/bib.mbk", *files], check=True, timeout=60,
                   stdout=subprocess.DEVNULL)
    orca_spoken.write_ini(config, playlist=folder + "/drei.m3u", library=folder + "/bib.mbk",
                          more="[RandomForm]\r\nSettings=7 0 0 60 240 2015 2025\r\n"
                          f"[PlaylistCopyForm]\r\nDestinationDirectory={target}\r\nReplacePattern=0\r\n"
                          "SpaceReplace=0\r\nCreateM3u=1\r\nCloseWindow=0\r\n")
    caption = "drei.m3u - Sonavo V1.02"
    spoken = orca_spoken.Spoken()
    failed = 0
    try:
        with orca_spoken.running([program]):
            orca_spoken.focus_window(caption)
            spoken.wait_for(caption, timeout=20)
            spoken.wait_for("Titel")  # the focus starts on the title line
            subprocess.run(["xdotool", "key", "ctrl+3"], check=True, timeout=10)
            spoken.wait_for("Mediathek")
            print("ok   start-up:", spoken.lines())
            for keys, phrases in RANDOM_STEPS + COPY_STEPS:
                time.sleep(0.5)
                spoken.mark()
                try:
                    subprocess.run(["xdotool", "key", keys], check=True, timeout=10)
                    for phrase in phrases:
                        spoken.wait_for(phrase, timeout=8)
                    print(f"ok   {keys}:", spoken.lines())
                except AssertionError as error:
                    focus = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], capture_output=True,
                                           text=True, timeout=10).stdout.strip()
                    print(f"FAIL {keys}:", error, "focus:", focus)
                    failed = 1
    except AssertionError as error:
        print("FAIL", error)
        return 1
    copied = sorted(os.listdir(target))
    if copied != ["0 - Playlist.m3u", "Lied 1.mp3", "Lied 2.mp3", "Lied 3.mp3"]:
        print("FAIL copied:", copied)
        failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[2], sys.argv[3]))
