#!/usr/bin/python3
"""What Orca says while Renovo runs into a server that does not answer: its error box and its closing
question (run inside tests/fixtures/with-orca). Usage: orca_renovo_test.py FIXTURES_DIR RENOVO"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, sys.argv[1])
import orca_spoken  # noqa: E402

CAPTION = "Sonavo - Renovo V1.44"


def focus_newest(caption):
    ids = subprocess.run(["xdotool", "search", "--sync", "--name", f"^{caption}$"], check=True,
                         capture_output=True, text=True, timeout=20).stdout.split()
    subprocess.run(["xdotool", "windowfocus", "--sync", ids[-1]], check=True, timeout=10)


def main(renovo):
    work = tempfile.mkdtemp(prefix="renovo-orca-")
    try:
        inst, temp, runtime = (os.path.join(work, n) for n in ("inst", "tmp", "run"))
        for d in (inst, temp, runtime):
            os.makedirs(d, mode=0o700)
        shutil.copy(renovo, os.path.join(inst, "Renovo"))
        with open(os.path.join(inst, "Renovo.conf"), "w") as f:
            f.write("FtpUrl=ftp://127.0.0.1:1\nHttpUrl=https://127.0.0.1:1\n")
        # The hand-over file lies in Renovo's own folder below the runtime folder, and names the
        # program installed beside Renovo.
        shutil.copy(renovo, os.path.join(inst, "Sonavo"))
        handover = os.path.join(runtime, "Sonavo", "Renovo")
        os.makedirs(handover, mode=0o700)
        with open(os.path.join(handover, "Sonavo.cfg"), "wb") as f:
            f.write(b"Sonavo V1.02\r\nKeinName - Sonavo V1.02\r\n" + inst.encode() + b"/Sonavo\r\nSonavo\r\n12 DejaVu Sans\r\n")
        os.environ.update(TMPDIR=temp, XDG_RUNTIME_DIR=runtime)
        spoken = orca_spoken.Spoken()
        with orca_spoken.running([os.path.join(inst, "Renovo"), "Sonavo.cfg"]) as process:
            orca_spoken.focus_window(CAPTION)
            time.sleep(1.5)
            focus_newest(CAPTION)
            spoken.wait_for("Es konnte keine Verbindung zum Server hergestellt werden", timeout=20)
            print("ok   error box spoken")
            spoken.mark()
            subprocess.run(["xdotool", "key", "Return"], check=True, timeout=10)
            time.sleep(1.0)
            focus_newest(CAPTION)
            spoken.wait_for("Soll das Programm gestartet werden", timeout=20)
            print("ok   closing question spoken")
            subprocess.run(["xdotool", "keydown", "alt"], check=True)
            time.sleep(0.2)
            subprocess.run(["xdotool", "key", "n"], check=True)
            time.sleep(0.2)
            subprocess.run(["xdotool", "keyup", "alt"], check=True)
            process.wait(timeout=20)
            print("ok   Renovo ended after \"Nein\"")
    except (AssertionError, subprocess.TimeoutExpired) as error:
        print("FAIL", error)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[2]))
