#!/usr/bin/python3
"""The installation: scripts/install puts Sonavo into a fresh folder (with a blank in its path) and
registers its menu entry for the user; the entry is valid, names the program's categories and starts
the installed program, which shows its window and finds its help texts beside it; the uninstall
removes exactly what the install put there.

  install_test.py FIXTURES SOURCE_DIR BUILD_DIR      (inside tests/fixtures/with-xvfb-atspi)
"""

import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
import atspi_dump as ad  # noqa: E402

source, build = sys.argv[2], sys.argv[3]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message)


def run_install(*args):
    env = dict(os.environ, SONAVO_BUILD_DIR=build)
    return subprocess.run([os.path.join(source, "scripts/install"), *args], env=env, capture_output=True,
                          text=True, timeout=300)


def desktop_entry(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("["):
                key, value = line.rstrip("\n").split("=", 1)
                values[key] = value
    return values


def exec_argv(value):
    # The value's own escapes first (\\ is one backslash), then the quoting rules of Exec.
    return shlex.split(value.replace("\\\\", "\\"))


def data_files():
    files = []
    root = os.path.join(source, "data")
    for folder, _, names in os.walk(root):
        for name in names:
            rel = os.path.relpath(os.path.join(folder, name), root)
            if rel != "CMakeLists.txt":
                files.append(rel)
    return files


def all_files(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder) for d, _, names in os.walk(folder) for n in names)


def start_and_look(argv, prefix):
    config = os.path.join(os.environ["XDG_CONFIG_HOME"], "Sonavo")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Sonavo.ini"), "w") as ini:
        ini.write("[MainForm]\r\nShowSplashScreen=0\r\n")
    # Started from elsewhere, as a desktop starts it: the program finds its files by its own place.
    process = subprocess.Popen(argv, cwd="/")
    try:
        app = ad.wait_for_app("Sonavo", 20)
        window = ad.wait_for_window(app, "sonavo.m3u - Sonavo V1.02", 20)
        tree = ad.node(window)
        for item in ("Hilfe...", "Kurztasten...", "Programm-Änderungen..."):
            nodes = ad.find_all(tree, role="menu item", name=item)
            check(nodes and "enabled" in nodes[0]["states"],
                  f"'{item}' is not enabled in the installed program: {nodes}")
        check(os.path.realpath(f"/proc/{process.pid}/exe") == os.path.join(prefix, "sonavo"),
              "the started program is not the installed one")
    finally:
        process.terminate()
        process.wait(timeout=20)


sources_before = sorted(os.listdir(source))
with tempfile.TemporaryDirectory() as tmp:
    prefix = os.path.join(tmp, "Programme mit Leerzeichen", "sonavo")
    result = run_install("--no-build", "--user", prefix)
    check(result.returncode == 0, f"install failed: {result.stdout}{result.stderr}")
    # What the install makes on the way lands in the build folder, never in the sources.
    check(sorted(os.listdir(source)) == sources_before, f"the install wrote into {source}")

    # One folder with the program, every data file, the icon and the desktop entry.
    for rel in ["sonavo", "sonavo.svg", "sonavo.desktop", "Sonavo-Hilfe.txt", "Kurztasten.txt", "History.txt",
                "Sonavo.ss"] + data_files():
        check(os.path.isfile(os.path.join(prefix, rel)), f"{rel} is not installed")
    check(os.access(os.path.join(prefix, "sonavo"), os.X_OK), "sonavo is not executable")
    with open(os.path.join(source, "data", "Kurztasten.txt"), "rb") as a, \
            open(os.path.join(prefix, "Kurztasten.txt"), "rb") as b:
        check(a.read() == b.read(), "Kurztasten.txt differs from the shipped one")

    registered = os.path.join(os.environ["XDG_DATA_HOME"], "applications", "sonavo.desktop")
    check(os.path.isfile(registered), "the desktop entry is not registered for the user")
    validate = subprocess.run(["desktop-file-validate", registered], capture_output=True, text=True)
    check(validate.returncode == 0 and not validate.stdout.strip(), f"desktop entry: {validate.stdout}")
    entry = desktop_entry(registered)
    check(entry.get("Categories") == "AudioVideo;Audio;Player;", f"categories {entry.get('Categories')}")
    check("Musik" in entry.get("Keywords[de]", "") and "music" in entry.get("Keywords", ""), "keywords")
    check(entry.get("Icon") == os.path.join(prefix, "sonavo.svg"), f"icon {entry.get('Icon')}")
    argv = exec_argv(entry.get("Exec", ""))
    check(argv == [os.path.join(prefix, "sonavo")], f"Exec {entry.get('Exec')} gives {argv}")

    # The program started the way the menu starts it.
    if argv and os.path.isfile(argv[0]):
        start_and_look(argv, prefix)

    # Installing again over it changes nothing in what the uninstall removes.
    result = run_install("--no-build", "--user", prefix)
    check(result.returncode == 0, f"second install failed: {result.stderr}")
    check(all_files(prefix).count("sonavo.desktop") == 1, "the desktop entry")

    # Something of the user's in the folder, and a line pointing outside the installation.
    with open(os.path.join(prefix, "eigene Notiz.txt"), "w") as f:
        f.write("bleibt\n")
    outside = os.path.join(tmp, "fremd.txt")
    with open(outside, "w") as f:
        f.write("bleibt auch\n")
    with open(os.path.join(prefix, ".sonavo-install"), "a") as f:
        f.write(f"file {outside}\n")
    result = run_install("--uninstall", prefix)
    check(result.returncode == 0, f"uninstall failed: {result.stderr}")
    check(all_files(prefix) == ["eigene Notiz.txt"], f"left after uninstall: {all_files(prefix)}")
    check(os.path.isfile(outside), "the uninstall removed a file outside the installation")
    check(not os.path.exists(registered), "the desktop entry is still registered")

    # Without anything of the user's, nothing is left, not even the folders the install made.
    fresh = os.path.join(tmp, "neu", "sonavo")
    result = run_install("--no-build", "--user", fresh)
    check(result.returncode == 0, f"install into a new folder failed: {result.stderr}")
    result = run_install("--uninstall", fresh)
    check(result.returncode == 0 and not os.path.exists(os.path.join(tmp, "neu")),
          f"a clean uninstall left {list(os.walk(os.path.join(tmp, 'neu')))}")

print("FAILED" if failures else "OK", len(failures))
sys.exit(1 if failures else 0)
