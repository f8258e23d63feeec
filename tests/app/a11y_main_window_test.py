#!/usr/bin/python3
"""The main window as a screen reader sees it, over AT-SPI: every control's role, name and states,
the first focus on the title line, the tab order, Ctrl+2/Ctrl+3 and moving in a filled list."""

import os
import subprocess
import sys

sys.path.insert(0, sys.argv[1])
import atspi_dump as ad  # noqa: E402
import audio_files  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message)


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True, timeout=10)


def start(command, caption, env=None):
    process = subprocess.Popen(command, env=env)
    app = ad.wait_for_app("Sonavo")
    window = ad.wait_for_window(app, caption)
    window_id = subprocess.run(["xdotool", "search", "--sync", "--name", f"^{caption}$"], check=True,
                               capture_output=True, text=True, timeout=10).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=10)
    return process, window


def stop(process):
    process.terminate()
    process.wait(timeout=10)


def focused_is(window, role, name):
    # Qt marks a list's current row "focused" even when another control has the focus, so the control
    # itself is asked rather than the first focused object below the window.
    def probe():
        n = ad.find_all(ad.node(window, depth=3), role=role, name=name)
        return n[0] if n and "focused" in n[0]["states"] else None
    return ad.wait_until(probe, 5)


# role, name, states it must have, states it must not have (in window order)
CONTROLS = [
    ("text", "Titel", ["focusable", "focused", "read_only"], []),
    ("tree", "Playlist", ["focusable"], ["focused"]),
    ("push button", "PL-Steuerung", ["focusable", "enabled"], []),
    ("tree", "Mediathek", ["focusable"], []),
    ("check box", "Mikro (AltGr)", [], ["checked", "enabled"]),  # no recording device yet
    ("push button", "Suchen...", [], ["enabled"]),
    ("push button", "Vorwärts", [], ["enabled"]),
    ("push button", "Rückwärts", [], ["enabled"]),
    ("slider", "Playlist-Lautstärke", ["focusable"], []),
    ("slider", "Headset-Lautstärke", ["focusable"], []),
]


def program_start(program):
    config = os.environ["XDG_CONFIG_HOME"] + "/Sonavo"
    os.makedirs(config, exist_ok=True)
    with open(config + "/Sonavo.ini", "w") as ini:
        ini.write("[MainForm]\r\nShowSplashScreen=0\r\n")
    process, window = start([program], "sonavo.m3u - Sonavo V1.02")
    try:
        first = focused_is(window, "text", "Titel")
        check(first and first.get("text") == "(Kein Titel)", f"first focus on the title line, got {ad.focused(window)}")
        tree = ad.node(window)
        nodes = ad.find_all(tree)
        controls = [n for n in nodes if (n["role"], n["name"]) in {(c[0], c[1]) for c in CONTROLS}]
        check([(n["role"], n["name"]) for n in controls] == [(c[0], c[1]) for c in CONTROLS],
              "controls:\n" + ad.text_dump(tree))
        for (role, name, states, absent), n in zip(CONTROLS, controls):
            for s in states:
                check(s in n["states"], f"{role} {name!r} is not {s}: {n['states']}")
            for s in absent:
                check(s not in n["states"], f"{role} {name!r} is {s}")
        slider = ad.find(tree, role="slider", name="Playlist-Lautstärke")
        check(slider["value"] == {"current": 80.0, "minimum": 0.0, "maximum": 100.0}, f"volume {slider['value']}")
        unnamed = [n for n in nodes if "focusable" in n["states"] and not n["name"] and n["role"] != "menu item"]
        check(not unnamed, f"focusable without a name: {unnamed}")
        bar = ad.find(tree, role="menu bar")
        menus = [n["name"] for n in bar["children"]]
        check(ad.find(bar, role="menu item", name="Beenden").get("key_binding") == "Alt+F4", "Beenden shows Alt+F4")
        for m in ["Mediathek", "Playlist", "PL-Steuerung", "Effekte", "Mikrofon", "Fenster", "Einstellungen", "Hilfe"]:
            check(m in menus, f"menu {m!r} missing: {menus}")
        for name in ["Titel", "Playlist", "PL-Steuerung", "Mediathek", "Playlist-Lautstärke",
                     "Headset-Lautstärke", "Titel"][1:]:
            key("Tab")
            role = {"Playlist": "tree", "Mediathek": "tree", "Titel": "text", "PL-Steuerung": "push button"}.get(
                name, "slider")
            check(focused_is(window, role, name), f"Tab reaches {name!r}")
    finally:
        stop(process)


def playing_title(program):
    """The title line's text while a generated title plays (engine without a sound card)."""
    config = os.environ["XDG_CONFIG_HOME"] + "/Sonavo"
    folder = os.environ["XDG_CONFIG_HOME"] + "/Musik"
    os.makedirs(folder, exist_ok=True)
    song = folder + "/Lied.mp3"
    audio_files.make_title(song, "Interpret", "Lied", seconds=5)
    with open(folder + "/party.m3u", "w") as m3u:
        m3u.write("#EXTM3U\r\n" + song + "\r\n")
    with open(config + "/Sonavo.ini", "w") as ini:
        ini.write("[MainForm]\r\nShowSplashScreen=0\r\n[Playlist]\r\nAutoLoadPlaylist=1\r\n"
                  f"PlaylistFilename={folder}/party.m3u\r\n")
    # No sound server here: the program plays on the silent device.
    process, window = start([program], "party.m3u - Sonavo V1.02", dict(os.environ))
    try:
        def title():
            return ad.find(ad.node(window), role="text", name="Titel").get("text")

        check(focused_is(window, "text", "Titel"), "the title line has the focus")
        check(title() == "Interpret | Lied | (0:05m - 1/1)", f"title line before playing: {title()!r}")
        key("space")
        expected = "Interpret | Lied | (0:00m/0:05m - 1/1 - Spielt ab)"
        check(ad.wait_until(lambda: title() == expected, 5), f"title line while playing: {title()!r}")
    finally:
        stop(process)


def filled_lists(program):
    process, window = start([program, "3"], "KeinName - Sonavo V1.02")
    try:
        focused_is(window, "text", "Titel")
        key("ctrl+2")
        check(focused_is(window, "tree", "Playlist"), f"Ctrl+2 focuses the playlist, got {ad.focused(window)}")
        key("Down")

        def selected_row(list_name):
            tree = ad.find(ad.node(window), role="tree", name=list_name)
            rows = [n for n in ad.find_all(tree) if "selected" in n["states"] and n["role"] != "tree"]
            return rows[0]["name"] if rows else None

        check(ad.wait_until(lambda: selected_row("Playlist") == "Titel 2", 5),
              f"Down selects the second title, got {selected_row('Playlist')}")
        status = ad.find(ad.node(window), role="label", name="Playlist-Eintrag: 2/3 (0:00m)")
        check(status is not None, "the playlist status label follows")
        key("ctrl+3")
        check(focused_is(window, "tree", "Mediathek"), f"Ctrl+3 focuses the library, got {ad.focused(window)}")
        key("End")
        check(ad.wait_until(lambda: selected_row("Mediathek") == "Eintrag 3", 5), "End selects the last entry")
        key("ctrl+1")
        check(focused_is(window, "text", "Titel"), "Ctrl+1 goes back to the title line")
        # Shift+1 and Shift+2 (symbols on the keyboard) jump to the current title and the one after it.
        key("shift+1")
        check(focused_is(window, "tree", "Playlist"), "Shift+1 focuses the playlist")
        check(ad.wait_until(lambda: selected_row("Playlist") == "Titel 1", 5), "Shift+1 selects the current title")
        key("ctrl+1")
        key("shift+2")
        check(focused_is(window, "tree", "Playlist"), "Shift+2 focuses the playlist")
        check(ad.wait_until(lambda: selected_row("Playlist") == "Titel 2", 5), "Shift+2 selects the next title")
    finally:
        stop(process)


if __name__ == "__main__":
    program_start(sys.argv[2])
    playing_title(sys.argv[2])
    filled_lists(sys.argv[3])
    print("ok" if not failures else f"{len(failures)} failures")
    sys.exit(1 if failures else 0)
