#!/usr/bin/python3
"""Key storm: random keys from the program's own shortcut list against the real program, run inside
tests/fixtures/with-xvfb-atspi and tests/fixtures/with-pulse (two sinks: main output and headset).

  key_storm.py FIXTURES PROGRAM CLI KEYLIST [--seed S]... [--new-seeds N] [--steps N | --minutes M]

Once per run a library of a few hundred generated titles in every format the program plays, a
playlist with stations of a loopback HTTP server (one plays, one fails; with --silent-station a third
that never sends) and a library file are made. Each seed then starts the program on a fresh copy of that data and presses STEPS
random keys drawn from KEYLIST (data/Kurztasten.txt: every shortcut, arrows, Tab, Escape, Enter),
Alt+letter menus, the context menu key, AltGr held, and letters; every dialog and box is answered at
random (a file dialog always with a path inside the work folder). After every step the program must
answer a media-controls property read within 2 s. At the end Alt+F4, with its questions answered,
must end the program with exit code 0 and no sanitizer report, and every file it wrote must load back
whole with sonavo-cli. A failure prints the seed and the last keys; the same seed repeats them.
"""

import argparse
import collections
import hashlib
import http.server
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

sys.path.insert(0, sys.argv[1] if len(sys.argv) > 1 else ".")
import atspi_dump as ad  # noqa: E402

ad_safe = ad.safe

MPRIS = "org.mpris.MediaPlayer2.sonavo"
MPRIS_PATH = "/org/mpris/MediaPlayer2"
ANSWER_LIMIT_MS = 2000
MAIN_CAPTION = re.compile(r"Sonavo V\d+\.\d+$")
SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehavior")

# German key names of the shortcut list, as xdotool names them.
KEY_NAMES = {
    "strg": "ctrl", "umschalt": "shift", "alt": "alt", "eingabe": "Return", "entf": "Delete",
    "pos1": "Home", "ende": "End", "bild auf": "Prior", "bild ab": "Next", "leertaste": "space",
    "pfeil rechts": "Right", "pfeil links": "Left", "pfeil auf": "Up", "pfeil ab": "Down",
    "tab": "Tab", "escape": "Escape", "kontexttaste": "Menu",
}
# Ends the program: pressed at the end, not in the storm.
CLOSE_KEY = "alt+F4"
LETTERS = "abcdefghijklmnopqrstuvwxyzäöü0123456789 "


def key_name(part):
    part = part.strip().lower()
    if part in KEY_NAMES:
        return KEY_NAMES[part]
    if re.fullmatch(r"f\d{1,2}", part):
        return part.upper()
    if re.fullmatch(r"[a-z0-9]", part):
        return part
    return None


def parse_key_list(path):
    """Every key chord of the shortcut list (lines "KEYS: command"), in xdotool's names."""
    chords = set()
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            if ": " not in line:
                continue
            keys = line.split(": ", 1)[0]
            if keys.startswith("Pfeiltasten"):
                chords.update(("Up", "Down", "Left", "Right"))
                continue
            for alternative in re.split(r", | oder ", keys):
                alternative = re.sub(r"\s*\(.*\)$", "", alternative)
                if alternative.startswith("AltGr"):
                    chords.add("AltGr")
                    continue
                names = [key_name(p) for p in alternative.split("+")]
                if names and all(names):
                    chords.add("+".join(names))
    chords.discard(CLOSE_KEY)
    return sorted(chords)


# ---------------------------------------------------------------------------------------------------
# The data: titles of every format, a library file, playlists, loopback stations.

FORMATS = [  # extension, ffmpeg codec arguments
    ("mp3", ["-c:a", "libmp3lame", "-b:a", "64k"]), ("ogg", ["-c:a", "libvorbis"]), ("wav", []),
    ("mp2", ["-c:a", "mp2"]), ("aiff", []), ("aif", []), ("flac", []), ("m4a", ["-c:a", "aac"]),
    ("wma", ["-c:a", "wmav2"]), ("wv", ["-c:a", "wavpack"]), ("tta", ["-c:a", "tta"]),
    ("opus", ["-c:a", "libopus"]), ("ac3", ["-c:a", "ac3"]), ("w64", ["-c:a", "pcm_s16le"]),
]
TAGGED_PER_FORMAT = 3  # made by ffmpeg with their own tags; the rest are copies under other names
FILES_PER_FORMAT = 22


def make_titles(folder):
    """A few hundred titles: every format, some tagged, in sub-folders; returns their paths."""
    jobs, paths = [], []
    for ext, codec in FORMATS:
        sub = os.path.join(folder, ext)
        os.makedirs(sub, exist_ok=True)
        for i in range(TAGGED_PER_FORMAT):
            path = os.path.join(sub, f"Interpret {ext} {i} - Lied {i}.{ext}")
            seconds = 4 + 3 * i
            jobs.append(subprocess.Popen(
                ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                 f"sine=frequency={220 + 110 * i}:duration={seconds}", "-ac", "2", "-ar", "48000", *codec,
                 "-metadata", f"artist=Interpret {ext} {i}", "-metadata", f"title=Lied {i} ({ext})",
                 "-metadata", "album=Sturm", "-metadata", f"date={1990 + i}", path]))
            paths.append(path)
            if len(jobs) >= 4:
                check_jobs(jobs)
    check_jobs(jobs)
    titles = list(paths)
    for ext, _ in FORMATS:
        for i in range(TAGGED_PER_FORMAT, FILES_PER_FORMAT):
            source = os.path.join(folder, ext, f"Interpret {ext} {i % TAGGED_PER_FORMAT} - Lied "
                                               f"{i % TAGGED_PER_FORMAT}.{ext}")
            copy = os.path.join(folder, ext, f"Kopie {i} Ä ö.{ext}")
            shutil.copyfile(source, copy)
            titles.append(copy)
    return titles


def check_jobs(jobs):
    for job in jobs:
        if job.wait() != 0:
            raise RuntimeError(f"ffmpeg failed: {job.args}")
    jobs.clear()


class StationHandler(http.server.BaseHTTPRequestHandler):
    """/live plays an endless MP3 stream, /stall answers nothing, anything else fails."""
    stream = b""
    stopping = threading.Event()

    def do_GET(self):  # noqa: N802 (the name http.server asks for)
        if self.path.startswith("/live"):
            self.send_response(200)
            self.send_header("Content-Type", "audio/mpeg")
            self.send_header("icy-name", "Sturmfunk")
            self.end_headers()
            try:
                while not self.stopping.is_set():
                    self.wfile.write(self.stream)
                    time.sleep(0.5)
            except OSError:
                pass
        elif self.path.startswith("/stall"):
            self.stopping.wait(60)
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


def start_stations(mp3):
    with open(mp3, "rb") as source:
        StationHandler.stream = source.read()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), StationHandler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def closed_port():
    """A loopback port nothing listens on: the station directory there fails at once."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Data:
    """What every seed starts from; made once per run."""

    def __init__(self, root, cli, silent_station):
        self.root = root
        self.music = os.path.join(root, "Musik")
        started = time.monotonic()
        self.titles = make_titles(self.music)
        self.stations = start_stations(self.titles[0])
        port = self.stations.server_address[1]
        self.directory_port = closed_port()
        base = f"http://127.0.0.1:{port}"
        rng = random.Random(0)
        chosen = rng.sample(self.titles, 40)
        self.playlist_lines = ["#EXTM3U"]
        for i, path in enumerate(chosen):
            self.playlist_lines.append(os.path.relpath(path, root))
            station = {3: ("Sturmfunk", base + "/live"), 17: ("Kaputtfunk", base + "/fehlt")}.get(i)
            if i == 30 and silent_station:
                station = ("Stummfunk", base + "/stall")
            if station:
                self.playlist_lines += [f"#EXTINF:-1,{station[0]}", station[1]]
        self.library = os.path.join(root, "bib.mbk")
        subprocess.run([cli, "library", "add", self.library, *self.titles], check=True, timeout=600,
                       stdout=subprocess.DEVNULL)
        self.hashes = {digest(p) for p in self.titles}
        print(f"storm: {len(self.titles)} titles in {len(FORMATS)} formats, stations on port {port}, "
              f"made in {time.monotonic() - started:.0f} s", flush=True)

    def fresh(self, work):
        """A work folder for one seed: its own library file, playlists and settings."""
        shutil.copytree(self.music, os.path.join(work, "Musik"), copy_function=os.link)
        os.makedirs(os.path.join(work, "Stick"))
        os.makedirs(os.path.join(work, "Listen"))
        shutil.copyfile(self.library, os.path.join(work, "bib.mbk"))
        playlist = os.path.join(work, "sturm.m3u")
        with open(playlist, "w", encoding="utf-8") as m3u:
            m3u.write("\r\n".join(self.playlist_lines) + "\r\n")
        shutil.copyfile(playlist, os.path.join(work, "Listen", "zwei.m3u"))
        config = os.path.join(work, "config", "Sonavo")
        os.makedirs(config)
        with open(os.path.join(config, "Sonavo.ini"), "w", encoding="utf-8") as ini:
            ini.write("[MainForm]\r\nShowSplashScreen=0\r\n"
                      f"[Playlist]\r\nAutoLoadPlaylist=1\r\nPlaylistFilename={playlist}\r\n"
                      f"[MedienBib]\r\nAutoLoadMedienBib=1\r\nBibFilename={work}/bib.mbk\r\n"
                      f"[PlaylistCopyForm]\r\nDestinationDirectory={work}/Stick\r\n"
                      f"[Radio]\r\nDirectoryHost=https://127.0.0.1:{self.directory_port}\r\n")
        return playlist


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# ---------------------------------------------------------------------------------------------------
# Driving the program.

class Failure(Exception):
    pass


class Ended(Exception):
    pass


def xdo(*args, timeout=10):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)
    return result.stdout.strip() if result.returncode == 0 else ""


class Program:
    def __init__(self, program, work, log_path):
        self.log = open(log_path, "w")
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
        self.process = subprocess.Popen([program], cwd=work, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.main = None

    def alive(self):
        return self.process.poll() is None

    def windows(self):
        return set(xdo("search", "--onlyvisible", "--pid", str(self.process.pid)).split())

    def wait_main(self, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.alive():
            for window in self.windows():
                if MAIN_CAPTION.search(xdo("getwindowname", window)):
                    self.main = window
                    return
            time.sleep(0.3)
        raise Failure("the main window did not appear")

    def answers(self):
        """A media-controls property read within the limit; the status, or a Failure."""
        try:
            reply = self.bus.call_sync(MPRIS, MPRIS_PATH, "org.freedesktop.DBus.Properties", "Get",
                                       GLib.Variant("(ss)", ("org.mpris.MediaPlayer2.Player", "PlaybackStatus")),
                                       GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, ANSWER_LIMIT_MS, None)
            return reply.unpack()[0]
        except GLib.Error as error:
            raise Failure(f"no answer within {ANSWER_LIMIT_MS} ms: {error.message}") from None

    def raise_window(self):
        try:
            self.bus.call_sync(MPRIS, MPRIS_PATH, "org.mpris.MediaPlayer2", "Raise", None, None,
                               Gio.DBusCallFlags.NONE, ANSWER_LIMIT_MS, None)
        except GLib.Error:
            pass

    def end(self):
        if self.alive():
            self.process.kill()
            self.process.wait()
        self.log.close()


class Storm:
    def __init__(self, program, seed, chords, work, steps, deadline):
        self.rng = random.Random(seed)
        self.seed = seed
        self.chords = chords
        self.work = work
        self.steps = steps
        self.deadline = deadline
        self.program = program
        self.last = collections.deque(maxlen=40)
        self.done = 0  # steps pressed so far
        self.verbose = False

    # -- the keys
    def press(self, chord):
        self.last.append(chord)
        if chord == "AltGr":
            # Held for a moment: the microphone is on while AltGr is down.
            xdo("keydown", "ISO_Level3_Shift")
            time.sleep(self.rng.uniform(0.05, 0.6))
            xdo("keyup", "ISO_Level3_Shift")
        elif chord.startswith("type:"):
            xdo("type", "--delay", "20", chord[5:])
        else:
            xdo("key", "--clearmodifiers", chord)

    def main_key(self):
        r = self.rng.random()
        if r < 0.62:
            return self.rng.choice(self.chords)
        if r < 0.72:
            return "alt+" + self.rng.choice("abcdefghijklmnopqrstuvwxyz")
        if r < 0.80:
            return self.rng.choice(["Menu", "shift+F10", "F10"])
        if r < 0.92:
            return self.rng.choice(["Up", "Down", "Left", "Right", "Return", "Escape", "Tab", "shift+Tab",
                                    "Home", "End", "Prior", "Next"])
        if r < 0.96:
            return "AltGr"
        return "type:" + "".join(self.rng.choice(LETTERS) for _ in range(self.rng.randint(1, 4)))

    def file_answer(self):
        """A path inside the work folder, never anything outside it."""
        w = self.work
        word = "".join(self.rng.choice("abcxyz") for _ in range(3))
        return self.rng.choice([
            f"{w}/sturm.m3u", f"{w}/Listen/zwei.m3u", f"{w}/Listen/{word}.m3u", f"{w}/Listen/{word}.m3u8",
            f"{w}/Listen/{word}.pls", f"{w}/bib.mbk", f"{w}/Listen/{word}.mbk", f"{w}/Musik",
            f"{w}/Musik/mp3", f"{w}/Stick", f"{w}/Musik/ogg/Kopie 5 Ä ö.ogg", f"{w}/fehlt/nichts.m3u",
        ])

    def dialog_key(self, file_dialog):
        if file_dialog:
            if self.rng.random() < 0.35:
                return ["Escape"]
            return ["ctrl+a", "type:" + self.file_answer(), "Return"]
        r = self.rng.random()
        if r < 0.30:
            return ["Escape"]
        if r < 0.50:
            return ["Return"]
        if r < 0.65:
            return [self.rng.choice(["Tab", "shift+Tab", "space", "Up", "Down", "Left", "Right", "Home", "End"])]
        if r < 0.75:
            return ["alt+" + self.rng.choice("jnaoswzbdfl")]
        if r < 0.88:
            return ["type:" + "".join(self.rng.choice(LETTERS) for _ in range(self.rng.randint(1, 6)))]
        return [self.rng.choice(self.chords)]

    # -- where the keys go
    def is_file_dialog(self, name):
        """Qt's file dialog: a window of that name with the file name field among its children."""
        for i in range(ad_safe(lambda: self.app.childCount, 0)):
            window = ad_safe(lambda i=i: self.app.getChildAtIndex(i))
            if window is None or ad_safe(lambda w=window: w.name) != name:
                continue
            for j in range(ad_safe(lambda w=window: w.childCount, 0)):
                child = ad_safe(lambda w=window, j=j: w.getChildAtIndex(j))
                if child is not None and ad_safe(lambda c=child: c.name) in FILE_NAME_FIELDS:
                    return True
        return False

    def box_text(self, name):
        """The texts of a box or dialog (its labels), for the trail of a failure."""
        texts = []
        for i in range(ad_safe(lambda: self.app.childCount, 0)):
            window = ad_safe(lambda i=i: self.app.getChildAtIndex(i))
            if window is None or ad_safe(lambda w=window: w.name) != name:
                continue
            for j in range(min(ad_safe(lambda w=window: w.childCount, 0), 12)):
                child = ad_safe(lambda w=window, j=j: w.getChildAtIndex(j))
                if child is not None and ad_safe(child.getRoleName) == "label":
                    texts.append(ad_safe(lambda c=child: c.name, "")[:80])
        return " | ".join(t for t in texts if t)

    def focus(self):
        """The window the next key goes to: the active one of the program, or one made active."""
        active = xdo("getactivewindow")
        windows = self.program.windows()
        if active in windows:
            return active
        if self.program.main not in windows:
            # In the notification area: the media controls bring it back.
            self.program.raise_window()
            time.sleep(0.3)
            windows = self.program.windows()
        others = sorted(windows - {self.program.main})
        target = others[-1] if others else self.program.main
        if target:
            xdo("windowactivate", target, timeout=10)
            time.sleep(0.1)
        return xdo("getactivewindow")

    def step(self):
        window = self.focus()
        if window and window != self.program.main:
            name = xdo("getwindowname", window)
            file_dialog = self.is_file_dialog(name)
            keys = self.dialog_key(file_dialog)
            self.last.append(f"[{name}]" if file_dialog else f"[{name}: {self.box_text(name)}]")
        else:
            keys = [self.main_key()]
        for chord in keys:
            self.press(chord)
        if self.verbose:
            print("  ", " ".join(keys), "" if window == self.program.main else self.last[-len(keys) - 1], flush=True)
        time.sleep(self.rng.uniform(0.05, 0.35))
        self.check()

    def check(self):
        if not self.program.alive():
            if self.program.process.returncode == 0:
                raise Ended()  # "Beenden" in a menu: the end the storm waits for anyway
            raise Failure(f"the program ended (exit code {self.program.process.returncode})")
        self.program.answers()

    def run(self):
        self.app = ad.wait_for_app("Sonavo", 90)
        self.program.wait_main(90)
        xdo("windowactivate", "--sync", self.program.main, timeout=20)
        self.check()
        while self.done < self.steps and time.monotonic() < self.deadline:
            self.step()
            self.done += 1
        return self.done

    def close(self):
        """Alt+F4 on the main window, its questions answered, until the program ends."""
        answered = 0
        for attempt in range(12):
            if not self.program.alive():
                return
            window = self.focus()
            if window and window != self.program.main:
                name = xdo("getwindowname", window)
                file_dialog = self.is_file_dialog(name)
                answered += 1
                # Later answers are those of a user who wants to get out: Ja (the question whether to
                # end while playing has Nein as its default), Enter on a box without Ja; a path to save
                # to, or Escape for a dialog left open by the storm (a folder takes no file name).
                keys = self.dialog_key(file_dialog) if answered <= 2 else (
                    (["ctrl+a", "type:" + self.work + "/Listen/ende.m3u", "Return"] if answered % 2 else
                     ["Escape"]) if file_dialog else ["alt+j"] if answered % 2 else ["Return"])
                self.last.append(f"[{name}]" if file_dialog else f"[{name}: {self.box_text(name)}]")
            else:
                keys = ["Escape", "Escape", CLOSE_KEY] if attempt else [CLOSE_KEY]
            for chord in keys:
                self.press(chord)
            end = time.monotonic() + 3
            while time.monotonic() < end and self.program.alive():
                time.sleep(0.1)
        if self.program.alive():
            self.program.answers()
            raise Failure("Alt+F4 with its questions answered did not end the program")


# The name field of Qt's file dialog (a folder dialog names it "Verzeichnis:"), in German and in Qt's
# own English.
FILE_NAME_FIELDS = ("Dateiname:", "Verzeichnis:", "File name:", "Directory:")


# ---------------------------------------------------------------------------------------------------
# What the program wrote must load back.

def written_files(work, since):
    for folder, dirs, files in os.walk(work):
        if os.path.join(work, "Musik") == folder:
            dirs.clear()
            continue
        for name in files:
            path = os.path.join(folder, name)
            if os.path.getmtime(path) >= since:
                yield path


def check_written(cli, work, since, hashes):
    problems, checked = [], 0
    for path in written_files(work, since):
        name = os.path.basename(path)
        lower = name.lower()
        if name.startswith(".") and not lower.endswith(".lock"):
            problems.append(f"a temporary file was left: {path}")
            continue
        if lower == "sonavo.ini":
            ok, result = ini_whole(path), None
        elif os.path.dirname(path).startswith(os.path.join(work, "Stick")) and \
                lower.rsplit(".", 1)[-1] in {ext for ext, _ in FORMATS}:
            ok, result = digest(path) in hashes, None
        elif is_library(path):
            result = subprocess.run([cli, "library", "dump", path], capture_output=True, text=True, timeout=120)
            ok = result.returncode == 0 and result.stdout.rstrip().endswith('{"kind":"result","ok":true}')
        elif lower.endswith((".m3u", ".m3u8", ".pls", ".mbk")):
            # A playlist may be saved under any name the user types, also "x.mbk".
            result = subprocess.run([cli, "playlist", "dump", path], capture_output=True, text=True, timeout=120)
            ok = result.returncode == 0 and '"result":true' in result.stdout.rstrip().rsplit("\n", 1)[-1]
        else:
            continue
        checked += 1
        if not ok:
            detail = (result.stderr or result.stdout)[-400:] if result else ""
            problems.append(f"{path} does not load back whole {detail}")
    return checked, problems


def is_library(path):
    with open(path, "rb") as f:
        return f.read(3) == b"MBK"


def ini_whole(path):
    """Every line a section, a key=value or empty; ended by a line end; the main section there."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    if not data.endswith(b"\n"):
        return False
    text = data.decode("utf-8", errors="strict") if is_utf8(data) else data.decode("cp1252", errors="replace")
    lines = [line for line in text.splitlines() if line.strip()]
    if "[MainForm]" not in lines:
        return False
    return all(re.fullmatch(r"\[[^\]]+\]|[^=\[][^=]*=.*|;.*", line) for line in lines)


def is_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


# ---------------------------------------------------------------------------------------------------

def run_seed(args, data, chords, seed, root, deadline):
    work = os.path.join(root, f"seed-{seed}")
    data.fresh(work)
    log_path = os.path.join(root, f"seed-{seed}.log")
    started = time.time()
    program = Program(args.program, work, log_path)
    storm = Storm(program, seed, chords, work, args.steps, deadline)
    storm.verbose = args.verbose
    began = time.monotonic()
    try:
        try:
            storm.run()
            storm.close()
        except Ended:
            print(f"     seed {seed}: the program was ended from a menu after {storm.done} steps", flush=True)
        code = program.process.wait(timeout=120)
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")
        time.sleep(0.2)
        checked, problems = check_written(args.cli, work, started, data.hashes)
        if problems:
            raise Failure("; ".join(problems))
    except (Failure, subprocess.TimeoutExpired) as error:
        program.end()
        print(f"FAIL seed {seed} after {storm.done} steps: {error}")
        print(f"  repeat: --seed {seed} --steps {args.steps}")
        print("  last keys:", " ".join(storm.last))
        print_log(log_path)
        keep(args, work, log_path)
        return False
    program.end()
    with open(log_path, errors="replace") as log:
        report = [line for line in log if SANITIZER_REPORT.search(line)]
    if report:
        print(f"FAIL seed {seed}: sanitizer report")
        print("  last keys:", " ".join(storm.last))
        print_log(log_path)
        keep(args, work, log_path)
        return False
    print(f"ok   seed {seed}: {storm.done} steps in {time.monotonic() - began:.0f} s, {checked} written files "
          "loaded back", flush=True)
    shutil.rmtree(work, ignore_errors=True)
    return True


def keep(args, work, log_path):
    """The failed seed's folder (without the titles) and output, for a look afterwards."""
    if not args.keep:
        return
    target = tempfile.mkdtemp(prefix=os.path.basename(work) + "-", dir=args.keep)
    shutil.copytree(work, os.path.join(target, "work"), ignore=lambda folder, _: ["Musik"] if folder == work else [])
    shutil.copyfile(log_path, os.path.join(target, "program.log"))
    print(f"  kept in {target}")


def print_log(path):
    with open(path, errors="replace") as log:
        lines = log.readlines()
    print(f"  program output ({len(lines)} lines, the last 60):")
    sys.stdout.writelines("    " + line for line in lines[-60:])
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("fixtures")
    parser.add_argument("program")
    parser.add_argument("cli")
    parser.add_argument("keylist")
    parser.add_argument("--seed", type=int, action="append", default=[])
    parser.add_argument("--new-seeds", type=int, default=0, help="this many seeds drawn now (printed)")
    parser.add_argument("--steps", type=int, default=150, help="keys per seed")
    parser.add_argument("--minutes", type=float, default=0, help="new seeds until this time has passed")
    parser.add_argument("--verbose", action="store_true", help="print every step")
    # Off by default: the engine opens a station on the window's thread, so one that connects but never
    # sends holds the window for seconds (15 s measured after one Play over the media controls).
    parser.add_argument("--silent-station", action="store_true",
                        help="a station in the playlist that accepts the connection and never sends")
    parser.add_argument("--keep", help="copy a failed seed's folder into this existing folder")
    args = parser.parse_args()

    chords = parse_key_list(args.keylist)
    if len(chords) < 40:
        print(f"storm: only {len(chords)} keys read from {args.keylist}")
        return 1
    root = tempfile.mkdtemp(prefix="storm-", dir=os.environ.get("HOME"))
    data = Data(os.path.join(root, "data"), args.cli, args.silent_station)
    seeds = list(args.seed)
    seeds += [random.SystemRandom().randrange(1, 2**31) for _ in range(args.new_seeds)]
    print(f"storm: {len(chords)} keys; seeds {seeds}" + (f", then new seeds for {args.minutes} min" if args.minutes else ""),
          flush=True)
    end = time.monotonic() + args.minutes * 60
    failed, ran = [], 0
    while seeds or (args.minutes and time.monotonic() < end):
        seed = seeds.pop(0) if seeds else random.SystemRandom().randrange(1, 2**31)
        if not seeds and args.minutes:
            print(f"storm: new seed {seed}", flush=True)
        deadline = end if args.minutes else float("inf")
        if not run_seed(args, data, chords, seed, root, deadline):
            failed.append(seed)
        ran += 1
    data.stations.shutdown()
    StationHandler.stopping.set()
    print(f"storm: {ran} seeds, {len(failed)} failed" + (f": {failed}" if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
