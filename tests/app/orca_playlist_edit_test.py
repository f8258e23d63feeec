#!/usr/bin/python3
"""What Orca says while the playlist is edited in the real program (run inside with-orca), over a
playlist of three generated titles: removing the playing entry, moving an entry with Ctrl+Down,
pasting twice, and the tag dialog's fields.

  orca_playlist_edit_test.py FIXTURES PROGRAM
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, sys.argv[1])
import orca_spoken  # noqa: E402


def make_title(path, artist, title):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=60",
                    "-c:a", "libmp3lame", "-metadata", f"artist={artist}", "-metadata", f"title={title}", path],
                   check=True, timeout=60)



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
    folder = os.environ["XDG_CONFIG_HOME"] + "/Musik"
    config = os.environ["XDG_CONFIG_HOME"] + "/Sonavo"
    os.makedirs(folder, exist_ok=True)
    os.makedirs(config, exist_ok=True)
    for i in (1, 2, 3):
        make_title(f"{folder}/Lied {i}.mp3", f"Interpret {i}", f"Lied {i}")
    with open(folder + "/drei.m3u", "w") as m3u:
        m3u.write("#EXTM3U\r\n" + "".join(f"Lied {i}.mp3\r\n" for i in (1, 2, 3)))
    with open(config + "/Sonavo.ini", "w") as ini:
        ini.write("[MainForm]\r\nShowSplashScreen=0\r\n[Playlist]\r\nAutoLoadPlaylist=1\r\n"
                  f"PlaylistFilename={folder}/drei.m3u\r\n")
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
    except AssertionError as error:
        print("FAIL", error)
        return 1
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[2]))
