#!/usr/bin/env python3
"""Two `corvane update` runs on one folder at once, as a player may start them by hand.

The first run downloads a large file from a server that trickles it out; while it does, a second
run starts on the same folder. Two sessions on one folder would write the same temporary files,
and the second could go on writing into the file the first had already installed and recorded in
its cache. The second run must refuse at once with its message, before the first ends. A second
run that goes on anyway is killed once the first has ended. Then:

- the first run ends up to date;
- every file holds the release's bytes;
- one more run finds nothing to download (the cache vouches for the files) and leaves them so.

With --wine the program is a 32-bit Windows build run through scripts/run-win32.sh.
Needs the servers of tests/servers/start.sh (CORVANE_TEST_WWW, CORVANE_TEST_HTTP_PORT,
CORVANE_TEST_SCRIPTED_PORT).
Usage: same_folder_test.py [--wine] CORVANE CORVANE_PUBLISH
Prints one "ok"/"FAILED" line per check and exits 1 if any failed.
"""
import argparse
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from process_checks import Runner, check, file_digest, finish, write

IN_USE = "Ya hay una actualización en curso en esta carpeta."
# The scripted server's slow mode sends 16 KiB every 20 ms: this file takes it about 15 s.
LARGE_BYTES = 12 << 20
WAIT_SECONDS = 600  # a run that takes longer has hung


def release(seed):
    rng = random.Random(seed)
    files = {"Datos/grande.bin": rng.randbytes(LARGE_BYTES)}
    for i in range(8):
        files["Datos/chicos/ñandú %d.txt" % i] = rng.randbytes(rng.randrange(100, 5000))
    return files


def wait_for_line(process, part):
    """Waits until a progress line holds part (True), or the process ends first (False)."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        if any(part in line for line in list(process.lines)):
            return True
        if process.poll() is not None:
            return False
        time.sleep(0.05)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("corvane")
    parser.add_argument("publisher")
    args = parser.parse_args()
    www = os.environ["CORVANE_TEST_WWW"]
    http_port, scripted_port = os.environ["CORVANE_TEST_HTTP_PORT"], os.environ["CORVANE_TEST_SCRIPTED_PORT"]
    runner = Runner(os.path.abspath(args.corvane), args.wine)

    scratch = tempfile.mkdtemp(prefix="corvane-same-folder-")
    name = os.path.basename(scratch)
    served = os.path.join(www, name)
    try:
        files = release(7)
        game = os.path.join(scratch, "game")
        for path, data in files.items():
            write(os.path.join(game, path), data)
        subprocess.run([os.path.abspath(args.publisher), "--game", game, "--out", served, "--version", "3"],
                       check=True, stdout=subprocess.DEVNULL)
        install = os.path.join(scratch, "QELD Corvane")
        os.makedirs(install)
        slow = "http://127.0.0.1:%s/release/slow/%s/" % (scripted_port, name)

        first = runner.start(install, slow)
        # The download detail: "1 / 9 archivos · 0.3 MB de 12.0 MB · ...".
        downloading = wait_for_line(first, b" MB de ")
        check(downloading, "the first run is downloading")
        second = runner.start(install, slow)
        # The second run ends by itself, or is still going when the first one ends.
        while second.poll() is None and first.poll() is None:
            time.sleep(0.05)
        second_ended_first = second.poll() is not None
        first_rc, first_err = Runner.finish(first)
        if second.poll() is None:
            second.send_signal(signal.SIGKILL)
        second_rc, second_err = Runner.finish(second)
        check(second_ended_first and second_rc == 1 and IN_USE in second_err,
              "the second run refuses at once, while the first one runs (exit %s: %s)" %
              (second_rc, second_err.strip()[-200:]))
        check(first_rc == 0, "the first run ends up to date (exit %s: %s)" % (first_rc, first_err.strip()[-200:]))
        wrong = [p for p, d in files.items()
                 if not os.path.exists(os.path.join(install, p))
                 or file_digest(os.path.join(install, p)) != hashlib.sha256(d).hexdigest()]
        check(not wrong, "every file holds the release's bytes (%s)" % ", ".join(wrong[:3]))

        third = runner.start(install, "http://127.0.0.1:%s/%s/" % (http_port, name))
        third_rc, third_err = Runner.finish(third)
        with open(os.path.join(install, ".launcher", "win7_log.txt"), "rb") as f:
            log = f.read().decode(errors="replace")
        check(third_rc == 0 and ", bajados 0, " in log,
              "one more run finds nothing to download (exit %s: %s)" % (third_rc, third_err.strip()[-200:]))
        still = [p for p, d in files.items() if file_digest(os.path.join(install, p)) != hashlib.sha256(d).hexdigest()]
        check(not still, "and every file still holds the release's bytes (%s)" % ", ".join(still[:3]))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        shutil.rmtree(served, ignore_errors=True)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
