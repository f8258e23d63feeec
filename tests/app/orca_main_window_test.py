#!/usr/bin/python3
"""What Orca says in the main window over a three-entry playlist and library (run inside with-orca):
start-up on the title line, Ctrl+2 and Down in the playlist, Ctrl+3 and End in the library."""

import subprocess
import sys

sys.path.insert(0, sys.argv[1])
import orca_spoken  # noqa: E402

CAPTION = "KeinName - Sonavo V1.02"

# keys, phrases Orca must say after them (in any order)
STEPS = [
    ("ctrl+2", ["Playlist", "Titel 1"]),
    ("Down", ["Titel 2"]),
    ("ctrl+3", ["Mediathek", "Eintrag 1"]),
    ("End", ["Eintrag 3"]),
    ("ctrl+1", ["Titel read only text", "Kein Titel"]),
]


def main(program):
    spoken = orca_spoken.Spoken()
    process = subprocess.Popen([program, "3"])
    try:
        window_id = subprocess.run(["xdotool", "search", "--sync", "--name", f"^{CAPTION}$"], check=True,
                                   capture_output=True, text=True, timeout=20).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=10)
        spoken.wait_for(CAPTION)
        spoken.wait_for("Titel read only text")
        spoken.wait_for("Kein Titel")  # Orca drops the closing parenthesis
        print("ok   start-up:", spoken.lines())
        for key, phrases in STEPS:
            spoken.mark()
            subprocess.run(["xdotool", "key", key], check=True, timeout=10)
            for phrase in phrases:
                spoken.wait_for(phrase, timeout=5)
            said = spoken.lines()
            if any("selected" in line for line in said):
                print(f"FAIL {key}: Orca says 'selected': {said}")
                return 1
            print(f"ok   {key}:", said)
    except AssertionError as error:
        print("FAIL", error)
        return 1
    finally:
        process.terminate()
        process.wait(timeout=10)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[2]))
