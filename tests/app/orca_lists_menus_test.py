#!/usr/bin/python3
"""What Orca says around the lists' focus and their context menus in the real program (run inside
with-orca), over a library and a playlist of three generated titles each: Ctrl+H and Shift+H in the
library leave Orca in the library (the refilled playlist is not read) and Ctrl+2 then reads the
playlist; the Menu key and Shift+F10 open each list's context menu (and the title line's) with the
first item read at once, and Escape goes back to the list.

  orca_lists_menus_test.py FIXTURES PROGRAM CLI
"""

import subprocess
import sys

sys.path.insert(0, sys.argv[1])
import orca_spoken  # noqa: E402



def key(name):
    return ["key", name]


PLAYLIST_MENU_FIRST = "Playlist ab hier abspielen"
LIBRARY_MENU_FIRST = "Ans Ende der Playlist anhängen"
CONTROL_MENU_FIRST = "Abspielen/Pausieren"

# name, actions, phrases Orca must say (in any order), phrases it must not say
STEPS = [
    ("library", [key("ctrl+3")], ["Mediathek", "Stueck 1"]),
    # The playlist is refilled while the library keeps the focus: Orca reads neither the playlist nor
    # one of its rows, only the confirmation of what was added.
    ("ctrl+h", [key("ctrl+h"), ["pause", "2"]], ["an die Playlist angehängt"], ["Playlist tree", "(1:00m)"]),
    ("ctrl+2 after ctrl+h", [key("ctrl+2")], ["Playlist"]),
    ("library again", [key("ctrl+3")], ["Mediathek"]),
    ("shift+h", [key("shift+h"), ["pause", "2"]], ["in die Playlist eingefügt"], ["Playlist tree", "(1:00m)"]),
    ("ctrl+2 after shift+h", [key("ctrl+2")], ["Playlist"]),
    # Context menus open with their first item active, read at once without Down. Escape gives the
    # focus back: Down then moves in the list (Orca stays silent on a row it already read before).
    ("Menu in the playlist", [key("Menu")], [PLAYLIST_MENU_FIRST]),
    ("Escape to the playlist", [key("Escape"), ["pause", "2"], key("Down")], ["Lied 2"]),
    ("shift+F10 in the playlist", [key("shift+F10")], [PLAYLIST_MENU_FIRST]),
    ("Escape to the playlist again", [key("Escape"), ["pause", "2"], key("Down")], ["Lied 3"]),
    ("Menu in the library", [key("ctrl+3"), ["wait", "Mediathek"], key("Menu")], [LIBRARY_MENU_FIRST]),
    ("Escape to the library", [key("Escape")], ["Mediathek", "Stueck 1"]),
    ("shift+F10 in the library", [key("shift+F10")], [LIBRARY_MENU_FIRST]),
    ("Escape to the library again", [key("Escape"), ["pause", "2"], key("Down")], ["Stueck 2"]),
    ("shift+F10 on the title line", [key("ctrl+1"), ["wait", "Titel"], key("shift+F10")], [CONTROL_MENU_FIRST]),
    ("Escape to the title line", [key("Escape")], ["Titel"]),
]


def main(program, cli):
    folder, config, _ = orca_spoken.music_and_settings("Musik/Bib")
    for i in (1, 2, 3):
        orca_spoken.make_title(f"{folder}/Lied {i}.mp3", f"Interpret {i}", f"Lied {i}")
        orca_spoken.make_title(f"{folder}/Bib/Stueck {i}.mp3", f"Kuenstler {i}", f"Stueck {i}")
    bib = config + "/drei.mbk"
    subprocess.run([cli, "library", "scan", bib, folder + "/Bib"], check=True, timeout=60,
                   stdout=subprocess.DEVNULL)
    orca_spoken.write_playlist(folder + "/drei.m3u", [f"Lied {i}.mp3" for i in (1, 2, 3)])
    orca_spoken.write_ini(config, playlist=folder + "/drei.m3u", library=bib)
    caption = "drei.m3u - Sonavo V1.02"
    spoken = orca_spoken.Spoken()
    try:
        with orca_spoken.running([program]):
            orca_spoken.focus_window(caption)
            spoken.wait_for(caption, timeout=20)
            spoken.wait_for("Interpret 1 | Lied 1 | (1:00m - 1/3", timeout=20)
            print("ok   start-up:", spoken.lines())
            return orca_spoken.run_steps(spoken, caption, STEPS)
    except AssertionError as error:
        print("FAIL", error)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[2], sys.argv[3]))
