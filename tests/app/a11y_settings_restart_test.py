#!/usr/bin/python3
"""Settings survive a restart of the real program (run inside with-xvfb-atspi): a first start without a
settings file (with the start picture), three settings menu switches and the playlist volume changed
over AT-SPI, "Beenden", the values in Sonavo.ini, and a second start that shows them again (and no
start picture).

  a11y_settings_restart_test.py FIXTURES PROGRAM
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, sys.argv[1])
import atspi_dump as ad  # noqa: E402
import pyatspi  # noqa: E402

CAPTION = "sonavo.m3u - Sonavo V1.02"
SPLASH = "Sonavo V1.02"
SWITCHES = {  # menu item: (section, key) in Sonavo.ini
    "Zufällige Wiedergabe": ("Playlist", "PlayingRandom"),
    "Slidemodus": ("Player", "Slidemodus"),
    "Zeige SplashScreen beim Start": ("MainForm", "ShowSplashScreen"),
}
VOLUME = "Playlist-Lautstärke"

failures = []
began = time.monotonic()


def log(*args):
    print(f"{time.monotonic() - began:6.1f} s", *args, flush=True)


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message)
    return condition


def splash_showing(app):
    """Whether the start picture (a window named like the program, without the file name) is up."""
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name == SPLASH and child.getState().contains(pyatspi.STATE_SHOWING):
            return True
    return False


def start(program, env, splash):
    """Starts PROGRAM and waits for its window; SPLASH: whether the start picture must be shown
    (None: not checked, as the picture is not beside the program)."""
    log("start")
    process = subprocess.Popen([program], env=env)
    app = ad.wait_for_app("Sonavo", 60)
    if splash:
        # It stays up for three seconds, the window appears below it.
        check(ad.wait_until(lambda: splash_showing(app), 30), "the start picture is shown")
    window = ad.wait_for_window(app, CAPTION, 60)
    if splash is False:
        check(not splash_showing(app), "no start picture is shown")
    log("window shown")
    return process, app, window


MENU_ITEM = ("menu item", "check menu item")


def accessible(root, role, name=None):
    """The live accessible (not a node dict) below ROOT with this role (or one of these) and name."""
    roles = role if isinstance(role, tuple) else (role,)
    found = pyatspi.findDescendant(root, lambda a: a.getRoleName() in roles and (name is None or a.name == name))
    if found is None:
        raise AssertionError(f"no {role} {name!r}")
    return found


def checked(item):
    return item.getState().contains(pyatspi.STATE_CHECKED)


def switch_states(window):
    bar = accessible(window, "menu bar")
    return {name: checked(accessible(bar, MENU_ITEM, name)) for name in SWITCHES}


def volume(window):
    return accessible(window, "slider", VOLUME).queryValue().currentValue


def dialogs(app):
    """Texts of every window of APP apart from the main window (a question box, for instance)."""
    texts = []
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name != CAPTION:
            tree = ad.node(child)
            texts.append(ad.text_dump(tree))
    return texts


OFFER = "Möchten Sie Ihren Computer nach Audiodateien untersuchen lassen?"


def offer_box(app):
    """The question box of a first start, or None."""
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name != CAPTION and OFFER in ad.text_dump(ad.node(child)):
            return child
    return None


def decline_offer(app):
    """A first start (no settings file, empty library) asks whether to search; "Nein" declines."""
    box = ad.wait_until(lambda: offer_box(app), 30)
    if check(box is not None, "a first start offers to search for audio files"):
        accessible(box, "push button", "Nein").queryAction().doAction(0)
        check(ad.wait_until(lambda: offer_box(app) is None, 10), "the question box closed on Nein")
        log("search offer declined")


def quit_program(process, app, window, fixtures):
    """Triggers "&Beenden" and waits for the program to end; a question box is reported with its text."""
    bar = accessible(window, "menu bar")
    item = accessible(bar, MENU_ITEM, "Beenden")
    check(item.queryAction().getName(0) != "", "Beenden has an action")
    # Triggered from another process: a modal box would keep this call waiting.
    trigger = subprocess.Popen([
        "/usr/bin/python3", "-c",
        "import sys, pyatspi; sys.path.insert(0, sys.argv[1]); import atspi_dump as ad;"
        "app = ad.wait_for_app('Sonavo'); w = ad.wait_for_window(app, sys.argv[2]);"
        "bar = pyatspi.findDescendant(w, lambda a: a.getRoleName() == 'menu bar');"
        "item = pyatspi.findDescendant(bar, lambda a: a.getRoleName().endswith('menu item') and a.name == 'Beenden');"
        "item.queryAction().doAction(0)", fixtures, CAPTION])
    log("Beenden")
    ended = ad.wait_until(lambda: process.poll() is not None, 30)
    log("ended" if ended else "still running")
    if not ended:
        check(False, "the program did not end on Beenden; windows besides the main window:\n" +
              "\n".join(dialogs(app)))
        process.kill()
    process.wait(timeout=10)
    trigger.wait(timeout=30)
    check(process.returncode == 0, f"the program ended with {process.returncode}")


def read_ini(path):
    """Section -> key -> value of a settings file (UTF-8 with or without byte-order mark, CR LF)."""
    with open(path, "rb") as f:
        data = f.read()
    check(data.startswith(b"\xef\xbb\xbf"), "Sonavo.ini starts with the UTF-8 byte-order mark")
    check(b"\n" not in data.replace(b"\r\n", b""), "Sonavo.ini has CR LF line ends")
    values, section = {}, None
    for line in data.decode("utf-8-sig").split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            section = values.setdefault(line[1:-1], {})
        elif "=" in line and section is not None:
            key, value = line.split("=", 1)
            section[key] = value
    return values


def main(fixtures, program):
    config = tempfile.mkdtemp(prefix="settings-", dir=os.environ.get("WITH_XVFB_DIR"))
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    ini = os.path.join(config, "Sonavo", "Sonavo.ini")
    picture = os.path.isfile(os.path.join(os.path.dirname(program), "Sonavo.ss"))
    if not picture:
        print("note: no Sonavo.ss beside the program; the start picture is not checked")

    # A first start shows the start picture (the default).
    process, app, window = start(program, env, True if picture else None)
    try:
        decline_offer(app)
        before = switch_states(window)
        old_volume = volume(window)
        log("first start:", before, "volume", old_volume)
        new_volume = 37.0 if old_volume != 37.0 else 63.0
        bar = accessible(window, "menu bar")
        for name in SWITCHES:
            accessible(bar, MENU_ITEM, name).queryAction().doAction(0)
        slider = accessible(window, "slider", VOLUME)
        slider.queryValue().currentValue = new_volume
        expected = {name: not state for name, state in before.items()}
        check(ad.wait_until(lambda: switch_states(window) == expected, 10),
              f"the switches changed: {switch_states(window)}, expected {expected}")
        check(ad.wait_until(lambda: volume(window) == new_volume, 10), f"volume set: {volume(window)}")
        quit_program(process, app, window, fixtures)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(timeout=10)

    if check(os.path.isfile(ini), f"no settings file {ini} after Beenden"):
        values = read_ini(ini)
        for name, (section, key) in SWITCHES.items():
            stored = values.get(section, {}).get(key)
            check(stored == ("1" if expected[name] else "0"), f"[{section}] {key}={stored!r} for {name!r}")
        stored = values.get("Player", {}).get("MainVolume")
        check(stored == str(int(new_volume)), f"[Player] MainVolume={stored!r}, expected {int(new_volume)}")

    process, app, window = start(program, env, False if picture else None)
    try:
        after = ad.wait_until(lambda: switch_states(window), 10)
        log("second start:", after, "volume", volume(window))
        check(offer_box(app) is None, "with a settings file the search is not offered again")
        check(after == expected, f"switches after the restart: {after}, expected {expected}")
        check(volume(window) == new_volume, f"volume after the restart: {volume(window)}, expected {new_volume}")
        quit_program(process, app, window, fixtures)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(timeout=10)

    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
