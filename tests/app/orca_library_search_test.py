#!/usr/bin/python3
"""What Orca says when the library is searched and refreshed in the real program (run inside with-orca),
over a library of three generated titles made with sonavo-cli: Ctrl+F from the library list opens the
search dialog and its terms field is named; Enter moves the library selection to the hit and its line
is read; F3 reads the next hit and at the end its box; a search without a hit reads its box; a refresh
from the keyboard ends with its box read.

  orca_library_search_test.py FIXTURES PROGRAM CLI
"""

import subprocess
import sys

sys.path.insert(0, sys.argv[1])
import orca_spoken  # noqa: E402



def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True, timeout=10)


# what to do, phrases Orca must say after it (in any order)
STEPS = [
    ("ctrl+f", [["key", "ctrl+f"]], ["Durchsuche Mediathek", "Begriffe"]),
    # An empty field is named too, and so is the way back.
    ("Tab to an empty field", [["key", "Tab"]], ["Interpret"]),
    ("Tab to the next", [["key", "Tab"]], ["Titel"]),
    ("back to the terms", [["key", "shift+Tab"], ["wait", "Interpret"], ["key", "shift+Tab"]], ["Begriffe"]),
    # From the first entry, which does not match, to the first that does.
    ("terms and Enter", [["type", "Lied"], ["key", "Return"]], ["Interpret 2 | Lied 2"]),
    ("F3", [["key", "F3"]], ["Interpret 3 | Lied 3"]),
    ("F3 at the end", [["key", "F3"]], ["Keine Audiodatei mehr gefunden"]),
    # The dialog's field is typed in once it has the focus (a window manager activates it a moment
    # after it shows).
    ("no hit", [["key", "Return"], ["pause", "1"], ["key", "ctrl+f"], ["wait", "Begriffe"], ["key", "ctrl+a"], ["type", "nirgends"], ["key", "Return"]],
     ["Keine geeignete Audiodatei in gesamter Mediathek gefunden"]),
    # The box closes and the dialog comes back with the same terms.
    ("box closed", [["key", "Return"]], ["nirgends"]),
    ("refresh", [["key", "Escape"], ["pause", "1"], ["key", "ctrl+shift+F5"], ["wait", "Soll die Mediathek aktualisiert werden"], ["key", "Return"]],
     ["Die Mediathek ist bereits aktuell"]),
]


def main(program, cli):
    folder, config = orca_spoken.music_and_settings()
    for i, title in ((1, "Anfang"), (2, "Lied 2"), (3, "Lied 3")):
        orca_spoken.make_title(f"{folder}/{title}.mp3", f"Interpret {i}", title, seconds=2)
    bib = config + "/drei.mbk"
    subprocess.run([cli, "library", "scan", bib, folder], check=True, timeout=60, stdout=subprocess.DEVNULL)
    orca_spoken.write_ini(config, library=bib)
    caption = "sonavo.m3u - Sonavo V1.02"
    spoken = orca_spoken.Spoken()
    failed = 0
    try:
        with orca_spoken.running([program]):
            orca_spoken.focus_window(caption)
            spoken.wait_for(caption, timeout=20)
            # The library is loaded; Ctrl+3 puts the focus in its list.
            spoken.wait_for("Titel", timeout=20)
            key("ctrl+3")
            spoken.wait_for("Mediathek", timeout=20)
            spoken.wait_for("Interpret 1 | Anfang", timeout=20)
            failed = orca_spoken.run_steps(spoken, caption, STEPS)
    except AssertionError as error:
        print("FAIL", error)
        return 1
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[2], sys.argv[3]))
