#!/usr/bin/python3
"""What Orca says and shows on braille when a window speaks through the screen reader manager (run
inside with-orca, with WITH_ORCA_UTTERANCE_SECONDS set so that queued speech can be cut)."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures"))
import orca_spoken  # noqa: E402

CAPTION = "Sonavo Sprachtest"


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True, timeout=10)


def alt_chord(k):
    subprocess.run(["xdotool", "keydown", "alt"], check=True, timeout=10)
    time.sleep(0.2)
    key(k)
    time.sleep(0.2)
    subprocess.run(["xdotool", "keyup", "alt"], check=True, timeout=10)


def settle(spoken, seconds=2.0):
    """What was said since the mark once Orca has had time to say everything."""
    time.sleep(seconds)
    return spoken.lines()


def braille_lines():
    with open(os.environ["WITH_ORCA_DEBUG"], encoding="utf-8", errors="replace") as f:
        return re.findall(r"BRAILLE LINE:\s+'(.*)'", f.read())


def on_braille(text, timeout=20):
    """Whether Orca put TEXT on its braille line (its debug log is written seconds late)."""
    end = time.monotonic() + timeout
    while text not in braille_lines():
        if time.monotonic() >= end:
            print("braille lines:", braille_lines()[-8:])
            return False
        time.sleep(0.2)
    return True


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    print("ok  ", message)


def main(program):
    spoken = orca_spoken.Spoken()
    with orca_spoken.running([program]):
        orca_spoken.focus_window(CAPTION)
        spoken.wait_for(CAPTION, timeout=20)
        spoken.wait_for("Eintrag 1", timeout=20)
        said = settle(spoken)

        # Ctrl+Right in the playlist: the new title once, though the title line does not have the focus.
        spoken.mark()
        key("ctrl+Right")
        said = spoken.wait_for("Titel 2 - Spielt ab", timeout=10)
        said = settle(spoken)
        check(sum("Titel 2 - Spielt ab" in s for s in said) == 1, f"Ctrl+Right speaks the title once: {said}")

        # Alt+Right: the volume.
        spoken.mark()
        alt_chord("Right")
        spoken.wait_for("Playlist 51 %", timeout=10)
        said = settle(spoken)
        check(sum("Playlist 51 %" in s for s in said) == 1, f"Alt+Right speaks the volume once: {said}")

        # Tab into the empty field: its name, which Orca alone would not say.
        spoken.mark()
        key("Tab")
        spoken.wait_for("Interpret", timeout=10)
        said = settle(spoken)
        check(any(s.rstrip(".") == "Interpret" for s in said), f"the empty field is named: {said}")

        # Queued texts follow each other; a later one that does not interrupt waits its turn.
        spoken.mark()
        key("F6")
        said = spoken.wait_for("Hinten angestellt", timeout=20)
        check([s for s in said if s.startswith("Satz")] == [f"Satz {i} von fünf" for i in range(1, 6)],
              f"queued texts are all spoken: {said}")
        check(said.index(next(s for s in said if "Hinten" in s)) > said.index("Satz 5 von fünf"),
              "a text that does not interrupt comes after them")

        # An interrupting text cuts what Orca was saying and what it had queued.
        settle(spoken, 1)
        spoken.mark()
        key("F5")
        said = spoken.wait_for("Abbruch", timeout=20)
        said = settle(spoken, 3)
        check("Satz 1 von fünf" in said, f"speech had begun: {said}")
        check("Satz 5 von fünf" not in said, f"the rest was cut: {said}")

        # The same texts went to the braille display as Orca's flash messages. Orca writes its debug
        # log in large pieces, so this is read last, after the steps above made it write more.
        key("Shift_L")
        check(on_braille("Titel 2 - Spielt ab"), "the title reaches Orca's braille line")
        check(on_braille("Playlist 51 %"), "the volume reaches Orca's braille line")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except AssertionError as error:
        print("FAIL", error)
        sys.exit(1)
