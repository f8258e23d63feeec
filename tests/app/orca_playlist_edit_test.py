#!/usr/bin/python3
"""What Orca says while the playlist is edited in the real program (run inside with-orca), over a
playlist of three generated titles: removing the playing entry, moving an entry with Ctrl+Down,
pasting twice, the tag dialog's fields, and Ctrl+O's count of the titles it added.

  orca_playlist_edit_test.py FIXTURES PROGRAM
"""

import subprocess
import sys
import time

sys.path.insert(0, sys.argv[1])
import orca_spoken  # noqa: E402




# keys, phrases Orca must say after them (in any order)
STEPS = [
    ("Return", ["Spielt ab"]),             # play the first title on the title line
    ("ctrl+2", ["Playlist", "Lied 1"]),    # into the playlist, on the playing entry
    ("Delete", ["Lied 2"]),                # the next title plays and is the selected entry now
    ("ctrl+Down", ["Lied 2"]),             # moved below "Lied 3" and read there
    ("ctrl+c", []),
    ("ctrl+v", ["Lied 2"]),                # pasted at the selection, read as the new entry
    ("ctrl+v", ["Lied 2"]),                # and once more
    ("alt+Return", ["Eigenschaften bearbeiten", "Interpret"]),
    ("Tab", ["Titel"]),
    ("Escape", ["Playlist"]),
]


def main(program):
    folder, config = orca_spoken.music_and_settings()
    for i in (1, 2, 3):
        orca_spoken.make_title(f"{folder}/Lied {i}.mp3", f"Interpret {i}", f"Lied {i}")
    orca_spoken.write_playlist(folder + "/drei.m3u", [f"Lied {i}.mp3" for i in (1, 2, 3)])
    orca_spoken.write_ini(config, playlist=folder + "/drei.m3u")
    caption = "drei.m3u - Sonavo V1.02"
    spoken = orca_spoken.Spoken()
    failed = 0
    try:
        with orca_spoken.running([program]):
            orca_spoken.focus_window(caption)
            spoken.wait_for(caption, timeout=20)
            spoken.wait_for("Interpret 1 | Lied 1 | (1:00m - 1/3")
            print("ok   start-up:", spoken.lines())
            for keys, phrases in STEPS:
                time.sleep(0.5)
                spoken.mark()
                try:
                    if keys.startswith("alt+"):
                        orca_spoken.alt_key(keys[4:])
                    else:
                        subprocess.run(["xdotool", "key", keys], check=True, timeout=10)
                    for phrase in phrases:
                        spoken.wait_for(phrase, timeout=8)
                    print(f"ok   {keys}:", spoken.lines())
                except AssertionError as error:
                    print(f"FAIL {keys}:", error)
                    failed = 1
            # Ctrl+O with a typed folder: the titles added are counted once the window is back.
            spoken.mark()
            try:
                orca_spoken.key("ctrl+o")
                spoken.wait_for("Wurzelverzeichnis", timeout=10)
                subprocess.run(["xdotool", "type", "--delay", "50", folder + "/"], check=True, timeout=30)
                orca_spoken.key("Return")
                spoken.wait_for("3 Titel hinzugefügt", timeout=15)
                print("ok   ctrl+o:", spoken.lines())
            except AssertionError as error:
                print("FAIL ctrl+o:", error)
                failed = 1
    except AssertionError as error:
        print("FAIL", error)
        return 1
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[2]))
