#!/usr/bin/python3
"""What Orca says in the main window (run inside with-orca). Over a three-entry playlist and library
(the window alone): start-up on the title line, Ctrl+2 and Down in the playlist, Ctrl+3 and End in the
library. In the real program over a playlist of three generated titles: play and pause on the title
line, the background dialog's list, and the way back to the title line.

  orca_main_window_test.py FIXTURES WINDOW_PROGRAM PROGRAM
"""

import re
import subprocess
import sys
import time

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


def window_lists(program):
    spoken = orca_spoken.Spoken()
    try:
        with orca_spoken.running([program, "3"]):
            orca_spoken.focus_window(CAPTION)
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
    return 0



def wait_for_pattern(spoken, pattern, timeout=8):
    end = time.monotonic() + timeout
    while not any(re.search(pattern, line) for line in spoken.lines()):
        if time.monotonic() >= end:
            raise AssertionError(f"Orca said nothing like {pattern!r}; it said {spoken.lines()!r}")
        time.sleep(0.1)



# keys, phrases Orca must say after them (in any order). Orca drops the title line's last character.
PLAYING = ["Interpret 1 | Lied 1 | (0:", "m/1:00m - 1/3 - Spielt ab"]
PAUSED = ["Interpret 1 | Lied 1 | (0:", "m/1:00m - 1/3 - Pausiert"]
PROGRAM_STEPS = [
    # Enter and Space on the title line play and pause; the new title line is read at once.
    ("ctrl+1", []),  # already on the title line: Orca has nothing new to say
    ("Return", PLAYING),
    # The running position is never read by itself, also not after Enter.
    ("silence", []),
    ("Return", PAUSED),
    ("Tab", ["Playlist"]),
    ("shift+Tab", ["Titel read only text", "- Pausiert"]),
    ("Return", PLAYING),
    ("silence", []),
    ("Return", PAUSED),
    # Space is announced: the title and its state, without a position that would soon be wrong.
    ("space", ["Interpret 1 | Lied 1 | (1:00m - 1/3 - Spielt ab"]),
    # A skip passes through "stopped"; only the title it lands on is read.
    ("ctrl+Right", ["Interpret 2 | Lied 2 | (1:00m - 2/3 - Spielt ab"]),
    ("space", ["Interpret 2 | Lied 2 | (1:00m - 2/3 - Pausiert"]),
    # The dialog, its list with its name, and the selected scheme.
    ("alt+e g", ["Schrifthintergrund wählen dialog", "Schrifthintergrund wählen", "List with 19 items", "Weiß"]),
    # Escape keeps the colour and goes back to the title line, which is read again.
    ("Escape", ["Titel read only text", "- Pausiert"]),
    # In the playlist the screen reader is told what the title line would say, once, and the volume
    # set by key, although neither control has the focus.
    ("Tab", ["Playlist"]),
    ("space", ["Interpret 2 | Lied 2 | (1:00m - 2/3 - Spielt ab"]),
    ("ctrl+Right", ["once:Interpret 3 | Lied 3 | (1:00m - 3/3 - Spielt ab"]),
    ("alt+Right", [r"re:^Playlist \d+ %$"]),
]


def program_steps(program):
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
            spoken.wait_for("Titel read only text")
            spoken.wait_for("Interpret 1 | Lied 1 | (1:00m - 1/3")
            print("ok   start-up:", spoken.lines())
            # Every step runs even when an earlier one was not spoken, so that one run shows them all.
            for keys, phrases in PROGRAM_STEPS:
                time.sleep(0.5)
                spoken.mark()
                try:
                    if keys == "silence":
                        time.sleep(5)
                        said = [line for line in spoken.lines() if line.strip()]
                        if said:
                            raise AssertionError(f"Orca spoke by itself: {said}")
                        print("ok   5 s of silence while playing")
                        continue
                    if keys.startswith("alt+") and " " not in keys:
                        orca_spoken.alt_key(keys[4:])
                    elif keys.startswith("alt+"):
                        first, *rest = keys[4:].split()
                        orca_spoken.alt_key(first)
                        spoken.wait_for("Playlistausgabe", timeout=8)  # the menu's first item
                        for k in rest:
                            subprocess.run(["xdotool", "key", k], check=True, timeout=10)
                    else:
                        subprocess.run(["xdotool", "key", keys], check=True, timeout=10)
                    for phrase in phrases:
                        if phrase.startswith("re:"):
                            wait_for_pattern(spoken, phrase[3:])
                        elif phrase.startswith("once:"):
                            spoken.wait_for(phrase[5:], timeout=8)
                            time.sleep(1.5)
                            times = sum(phrase[5:] in line for line in spoken.lines())
                            if times != 1:
                                raise AssertionError(f"Orca said {phrase[5:]!r} {times} times: {spoken.lines()!r}")
                        else:
                            spoken.wait_for(phrase, timeout=8)
                    noise = [line for line in spoken.lines() if "Gestoppt" in line]
                    if noise:
                        raise AssertionError(f"Orca read a passing state: {noise}")
                    print(f"ok   {keys}:", spoken.lines())
                except AssertionError as error:
                    print(f"FAIL {keys}:", error)
                    failed = 1
    except AssertionError as error:
        print("FAIL", error)
        return 1
    return failed


if __name__ == "__main__":
    results = [window_lists(sys.argv[2]), program_steps(sys.argv[3])]
    sys.exit(1 if any(results) else 0)
