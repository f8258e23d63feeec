#!/usr/bin/python3
"""What Orca says for the program's confirmations (run inside with-orca and with-pulse), over a playlist
of 1000 entries of three generated three-second titles and a library of those titles: the title line
read once at start, an automatic title change said once, dialog fields named once, the tag dialog's OK
reading the edited entry, every command that changes nothing the focus shows confirmed once, menus
named when opened from the menu bar or moved to across it, a switch that is off said as such, and the
end of a playlist copy heard while the focus waits on its status.

  orca_confirmations_test.py FIXTURES PROGRAM CLI
"""

import subprocess
import sys
import time

sys.path.insert(0, sys.argv[1])
import orca_spoken  # noqa: E402

CAPTION = "viele.m3u - Sonavo V1.02"


def steps():
    k = lambda name: ["key", name]  # noqa: E731
    return [
        # Enter on the title line plays; the first title ends after 3 s and the next one is said once,
        # without the old title in between.
        ("play", [k("Return")], ["Spielt ab"]),
        ("automatic title change", [["wait", "Interpret 2 | Lied 2"]], ["once:Interpret 2 | Lied 2"], ["Lied 1"]),
        ("Shift+Right", [k("shift+Right")], ["once:Position 0:0"]),
        ("Shift+Left", [k("shift+Left")], ["once:Position 0:0"]),
        ("stop", [k("ctrl+s"), ["pause", "1"], k("ctrl+2")], ["Playlist"]),
        ("Ctrl+C in the playlist", [k("ctrl+c")], ["once:kopiert"]),
        ("Enter pre-listens", [k("Return")], ["once:Headset: Interpret"]),
        ("Shift+S", [k("shift+s")], ["once:Headset gestoppt"]),
        ("Ctrl+X", [k("ctrl+x")], ["once:ausgeschnitten"]),
        ("Ctrl+V", [k("ctrl+v")], []),
        ("F2", [k("F2")], ["once:Playlist gespeichert: viele.m3u"]),
        # The tag dialog: a field with a text is named by Orca alone; OK reads the edited entry.
        ("tag dialog", [["alt", "Return"]], ["Eigenschaften bearbeiten", "once:Interpret: text"], ["=Interpret"]),
        ("tag dialog Tab", [k("Tab")], ["once:Titel: text"], ["=Titel"]),
        ("tag dialog OK", [k("End"), ["type", " neu"], k("Return")], ["neu"]),
        ("Ctrl+3", [k("ctrl+3")], ["Mediathek"]),
        ("Ctrl+H", [k("ctrl+h")], ["once:an die Playlist angehängt"]),
        ("Shift+H", [k("shift+h")], ["once:in die Playlist eingefügt"]),
        ("Ctrl+C in the library", [k("ctrl+c")], ["once:kopiert"]),
        # The random dialog: each field once, "Min. Dauer" not cut in two.
        ("random dialog", [k("ctrl+shift+z")], ["Zufallsplaylist", "once:Anzahl"]),
        ("random dialog duration", [k("Tab"), k("space"), k("Tab")], ["once:Mindestdauer"], ["Min."]),
        ("random dialog closed", [k("Escape")], ["Mediathek"]),
        # The copy dialog: a closed combo box says its new value; the end is heard on the status.
        ("copy dialog", [k("ctrl+shift+p")], ["Playlist kopieren", "once:Zielordner"]),
        ("rename choice", [k("Tab"), k("Tab")], ["Dateinamen belassen"]),
        ("closed combo box", [k("Down")], ["once:Alter Dateiname"]),
        ("to Starten", [k("Tab"), k("Tab"), k("Tab"), k("Tab")], ["Starten"]),
        ("copy end on the status", [["key", "space"], ["key", "Tab"]], ["Status", "once:Kopieren fertig"]),
        ("copy dialog closed", [k("Escape")], []),
        # The menu bar: a switch that is off says so; a menu says its name after its first item.
        ("menu", [["alt", "e"]], ["Playlistausgabe"]),
        ("menu bar Left", [k("Left")], ["Titel", "once:Fenster"]),
        ("menu bar Right", [k("Right")], ["Playlistausgabe", "once:Einstellungen"]),
        ("switch off", [k("Down"), k("Down"), k("Down")], ["Zufällige Wiedergabe", "once:nicht aktiviert"]),
        # The playlist output: "&2 Kopfhörer" of the private sound server, chosen by its number.
        ("device chosen", [k("Up"), k("Up"), k("Up"), k("Right"), ["wait", "Hauptausgabe"], k("2")],
         ["once:Kopfhörer"]),
        ("defaults", [["alt", "e"], ["wait", "Playlistausgabe"], k("Up"), ["wait", "Standardeinstellungen"],
                      k("Return"), ["wait", "Standardeinstellungen"], k("Return")],
         # The menu's name must be said; the question's text may name "Einstellungen" again.
         ["Einstellungen", "once:Standardeinstellungen wiederhergestellt"]),
    ]


def main(program, cli):
    folder, config, target = orca_spoken.music_and_settings("Stick")
    files = []
    for i in (1, 2, 3):
        files.append(f"{folder}/Lied {i}.mp3")
        orca_spoken.make_title(files[-1], f"Interpret {i}", f"Lied {i}", seconds=3)
    # Long enough for a copy that the focus can wait on its status.
    orca_spoken.write_playlist(folder + "/viele.m3u", [f"Lied {i % 3 + 1}.mp3" for i in range(1000)])
    subprocess.run([cli, "library", "add", folder + "/bib.mbk", *files], check=True, timeout=60,
                   stdout=subprocess.DEVNULL)
    orca_spoken.write_ini(config, playlist=folder + "/viele.m3u", library=folder + "/bib.mbk",
                          more=f"[PlaylistCopyForm]\r\nDestinationDirectory={target}\r\nReplacePattern=0\r\n"
                          "SpaceReplace=0\r\nCreateM3u=0\r\nCloseWindow=0\r\n")
    spoken = orca_spoken.Spoken()
    failed = 0
    try:
        with orca_spoken.running([program]):
            orca_spoken.focus_window(CAPTION)
            spoken.wait_for(CAPTION, timeout=20)
            spoken.wait_for("Interpret 1 | Lied 1", timeout=20)
            time.sleep(3)
            said = spoken.lines()
            times = sum("Interpret 1 | Lied 1" in line for line in said)
            if times != 1:
                print(f"FAIL start-up: the title line was read {times} times: {said!r}")
                failed = 1
            else:
                print("ok   start-up:", said)
            failed |= orca_spoken.run_steps(spoken, CAPTION, steps())
    except AssertionError as error:
        print("FAIL", error)
        return 1
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[2], sys.argv[3]))
