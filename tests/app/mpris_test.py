#!/usr/bin/python3
"""The desktop's media controls drive the real program (run inside with-xvfb-atspi, which gives it a
session bus of its own): a playlist of three generated titles is loaded at start; play, next,
previous, seek, position, volume, pause and quit over MPRIS, with the properties, their change
signals and "Seeked"; the title line and the volume track bar follow.

  mpris_test.py FIXTURES PROGRAM
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, sys.argv[1])
import atspi_dump as ad  # noqa: E402
import audio_files  # noqa: E402
import gi  # noqa: E402
import pyatspi  # noqa: E402

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.mpris.MediaPlayer2.sonavo"
PATH = "/org/mpris/MediaPlayer2"
ROOT = "org.mpris.MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
CAPTION = "drei.m3u - Sonavo V1.02"

failures = []
began = time.monotonic()
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
changes = []  # (property, value) from PropertiesChanged
seeks = []


def log(*args):
    print(f"{time.monotonic() - began:6.1f} s", *args, flush=True)


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message, flush=True)
    return condition


def pump(seconds=0.0):
    """Lets GLib deliver the bus signals for a while."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait(predicate, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        pump()
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return predicate()


def call(method, args=None, interface=PLAYER):
    return bus.call_sync(NAME, PATH, interface, method, args, None, Gio.DBusCallFlags.NONE, 5000, None)


def prop(name, interface=PLAYER):
    reply = bus.call_sync(NAME, PATH, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (interface, name)), GLib.VariantType("(v)"),
                          Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def set_prop(name, variant):
    bus.call_sync(NAME, PATH, "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", (PLAYER, name, variant)), None, Gio.DBusCallFlags.NONE, 5000, None)


def owned():
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", GLib.Variant("(s)", (NAME,)), GLib.VariantType("(b)"),
                          Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def on_properties(_conn, _sender, _path, _iface, _signal, params):
    interface, changed, _invalid = params.unpack()
    if interface == PLAYER:
        changes.extend(changed.items())


def on_seeked(_conn, _sender, _path, _iface, _signal, params):
    seeks.append(params.unpack()[0])


def make_titles(folder):
    for i in (1, 2, 3):
        audio_files.make_title(os.path.join(folder, f"Lied {i}.mp3"), f"Interpret {i}", f"Lied {i}", seconds=30,
                               album="Album")
    with open(os.path.join(folder, "drei.m3u"), "w", encoding="utf-8") as m3u:
        m3u.write("#EXTM3U\nLied 1.mp3\nLied 2.mp3\nLied 3.mp3\n")


def title_line(window):
    line = pyatspi.findDescendant(window, lambda a: a.getRoleName() == "text" and a.name == "Titel")
    text = line.queryText()
    return text.getText(0, text.characterCount)


def volume(window):
    slider = pyatspi.findDescendant(window, lambda a: a.getRoleName() == "slider" and a.name == "Playlist-Lautstärke")
    return slider.queryValue().currentValue


def main():
    program = sys.argv[2]
    work = tempfile.mkdtemp(prefix="mpris-", dir=os.environ.get("WITH_XVFB_DIR"))
    make_titles(work)
    config = os.path.join(work, "config")
    os.makedirs(os.path.join(config, "Sonavo"))
    with open(os.path.join(config, "Sonavo", "Sonavo.ini"), "w", encoding="utf-8") as ini:
        ini.write("[MainForm]\nShowSplashScreen=0\n[Playlist]\nAutoLoadPlaylist=1\n"
                  f"PlaylistFilename={os.path.join(work, 'drei.m3u')}\n[MedienBib]\nAutoLoadMedienBib=0\n")
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    process = subprocess.Popen([program], env=env)
    try:
        app = ad.wait_for_app("Sonavo", 60)
        window = ad.wait_for_window(app, CAPTION, 60)
        check(wait(owned, 20), f"{NAME} is on the session bus")
        bus.signal_subscribe(NAME, "org.freedesktop.DBus.Properties", "PropertiesChanged", PATH, None,
                             Gio.DBusSignalFlags.NONE, on_properties)
        bus.signal_subscribe(NAME, PLAYER, "Seeked", PATH, None, Gio.DBusSignalFlags.NONE, on_seeked)

        check(prop("Identity", ROOT) == "Sonavo", "Identity")
        check(prop("DesktopEntry", ROOT) == "sonavo", "DesktopEntry")
        check(prop("PlaybackStatus") == "Stopped", "stopped at start")
        meta = prop("Metadata")
        log("metadata", meta)
        check(meta.get("mpris:trackid") == "/org/sonavo/track/0", "track id of the first title")
        check(meta.get("xesam:title") == "Lied 1" and meta.get("xesam:artist") == ["Interpret 1"],
              "title and artist of the first title")
        check(abs(meta.get("mpris:length", 0) - 30_000_000) < 1_500_000, "length in microseconds")
        check(meta.get("xesam:url", "").startswith("file://"), "a file URL")
        check(prop("CanPlay") and prop("CanGoNext") and not prop("CanGoPrevious"), "Can* at the first title")

        call("Play")
        check(wait(lambda: prop("PlaybackStatus") == "Playing"), "Play plays")
        check(wait(lambda: ("PlaybackStatus", "Playing") in changes), "PropertiesChanged tells Playing")
        check(wait(lambda: "Spielt ab" in title_line(window)), "the title line says it plays")

        call("Next")
        check(wait(lambda: prop("Metadata").get("mpris:trackid") == "/org/sonavo/track/1"), "Next goes to title 2")
        check(wait(lambda: any(k == "Metadata" and v.get("xesam:title") == "Lied 2" for k, v in changes)),
              "PropertiesChanged carries the new metadata")
        check(wait(lambda: "Lied 2" in title_line(window)), "the title line follows Next")
        check(wait(lambda: prop("CanGoPrevious")), "CanGoPrevious on the second title")
        call("Previous")
        check(wait(lambda: prop("Metadata").get("mpris:trackid") == "/org/sonavo/track/0"), "Previous goes back")

        seeks.clear()
        before = prop("Position")
        call("Seek", GLib.Variant("(x)", (10_000_000,)))
        check(wait(lambda: prop("Position") >= before + 9_000_000), "Seek moves ten seconds on")
        check(wait(lambda: len(seeks) > 0), "Seeked is sent")
        call("SetPosition", GLib.Variant("(ox)", ("/org/sonavo/track/0", 20_000_000)))
        check(wait(lambda: 19_000_000 <= prop("Position") < 25_000_000), "SetPosition on the playing title")
        call("SetPosition", GLib.Variant("(ox)", ("/org/sonavo/track/2", 1_000_000)))
        pump(0.5)
        check(prop("Position") >= 19_000_000, "SetPosition for another title is ignored")

        set_prop("Volume", GLib.Variant("d", 0.5))
        check(wait(lambda: abs(prop("Volume") - 0.5) < 0.01), "Volume is set")
        check(wait(lambda: abs(volume(window) - 50) < 1), "the volume track bar follows")
        check(wait(lambda: any(k == "Volume" for k, _ in changes)), "PropertiesChanged tells the volume")

        call("Pause")
        check(wait(lambda: prop("PlaybackStatus") == "Paused"), "Pause pauses")
        check(wait(lambda: "Pausiert" in title_line(window) or "Pause" in title_line(window)),
              "the title line says it is paused")
        call("PlayPause")
        check(wait(lambda: prop("PlaybackStatus") == "Playing"), "PlayPause resumes")
        call("Stop")
        check(wait(lambda: prop("PlaybackStatus") == "Stopped"), "Stop stops")

        call("Quit", interface=ROOT)
        check(ad.wait_until(lambda: process.poll() is not None, 30), "Quit ends the program")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    if failures:
        print(f"{len(failures)} failed:", *failures, sep="\n  ")
        return 1
    print("mpris: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
