#!/usr/bin/env python3
"""`corvane update` on a disk that fills up in the middle of a download (Linux, as root).

The installation folder is a small tmpfs, large enough for the session's free-space check. While
a large file trickles in from the scripted server, another file takes every byte that is left.
The session must fail with the message for a write that failed, leave no ".crvdl" behind and no
cache record that vouches for other bytes than a file holds; once the space is free again, the
next run must finish.

The same while a large file is patched from the release's chunk store over its older version: the
scripted server holds the store's chunks back until the disk is full, so the patch is writing its
".crvdl" when the space runs out. The patch and then the whole gzip fail to write; the session fails
with the same message, and the older version stays as it was.

Needs the servers of tests/servers/start.sh (CORVANE_TEST_*). Without root (no mount) it says so
and is skipped.
Usage: disk_full_test.py CORVANE CORVANE_PUBLISH
Prints one "ok"/"FAILED" line per check and exits 1 if any failed.
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

from process_checks import check, file_digest, finish

CORVANE, PUBLISH = sys.argv[1], sys.argv[2]
WWW = os.environ["CORVANE_TEST_WWW"]
HTTP_PORT = os.environ["CORVANE_TEST_HTTP_PORT"]
SCRIPTED_PORT = os.environ["CORVANE_TEST_SCRIPTED_PORT"]
# The session wants the files' size plus 200 MiB free before it downloads anything.
LARGE = 24 << 20
FILESYSTEM_MB = 240
FILLED = "No se pudo bajar Datos/grande.bin: no se pudo escribir en el disco (¿está lleno?)"


def run(install, url):
    env = dict(os.environ, CORVANE_UPDATE_URL=url)
    return subprocess.Popen([CORVANE, "update", "--dir", install], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)


def crvdl_files(folder):
    return [os.path.join(d, n) for d, _, names in os.walk(folder) for n in names if n.endswith(".crvdl")]


def lying_records(install):
    """Records of the cache file and of its journal (whose last line may be cut short) that vouch
    for other bytes than a file's."""
    lines = []
    for name in ("win7_cache.txt", "win7_cache_new.txt"):
        path = os.path.join(install, ".launcher", name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                lines += f.read().split(b"\n")[1:-1]
    lies = []
    for line in lines:
        parts = line.split(b"\t", 3)
        if len(parts) != 4:
            continue
        local = os.path.join(install, parts[3].decode())
        if not os.path.exists(local):
            continue
        st = os.stat(local)
        same = st.st_size == int(parts[0]) and st.st_mtime_ns // 100 + 116444736000000000 == int(parts[1])
        if same and file_digest(local) != parts[2].decode():
            lies.append(parts[3].decode())
    return lies


def fill(folder):
    """Writes into folder until the file system refuses; returns the filler's path."""
    filler = os.path.join(folder, "relleno.bin")
    block = b"\0" * (1 << 20)
    with open(filler, "wb", buffering=0) as f:
        try:
            while True:
                f.write(block)
        except OSError:
            pass
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError:
            pass
    return filler


GATE_WAITING, GATE_OPEN = "gate.waiting", "gate.open"  # as fault_server.py names them


def publish(game, out, files, version):
    for path, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(game, path)), exist_ok=True)
        with open(os.path.join(game, path), "wb") as f:
            f.write(data)
    subprocess.run([PUBLISH, "--game", game, "--out", out, "--version", str(version)], check=True,
                   stdout=subprocess.DEVNULL)


def failed_for_a_full_disk(what, install, process, err, arriving):
    check(arriving, what + ": the large file was arriving when the disk filled")
    check(process.returncode == 1, what + ": the session failed (exit code %s)" % process.returncode)
    check(err.strip() == FILLED, what + ": the message says the disk could not be written (%s)" % err.strip())
    check(not crvdl_files(install), what + ": the file being written was removed")
    check(not lying_records(install), what + ": no cache record vouches for other bytes")


def finishes_with_space_again(what, install, name, filler, files):
    os.remove(filler)
    process = run(install, "http://127.0.0.1:%s/%s/" % (HTTP_PORT, name))
    _, err = process.communicate(timeout=300)
    check(process.returncode == 0, what + ": with space again the next run finishes %s" % err.strip())
    check(all(file_digest(os.path.join(install, p)) == hashlib.sha256(d).hexdigest() for p, d in files.items()),
          what + ": every file installed")
    check(not crvdl_files(install), what + ": no .crvdl left")
    check(not lying_records(install), what + ": the cache vouches only for true bytes")


def while_downloading(scratch, mount, name):
    """A fresh installation; the disk fills while the large file's gzip trickles in."""
    game, out = os.path.join(scratch, "game"), os.path.join(WWW, name)
    rng = random.Random(13)
    files = {"Datos/grande.bin": rng.randbytes(LARGE), "Datos/chico.txt": b"chico\n" * 100}
    publish(game, out, files, 3)
    install = os.path.join(mount, "QELD")
    os.makedirs(install)

    # The scripted server trickles the large file out, so the disk fills while it arrives.
    process = run(install, "http://127.0.0.1:%s/release/slow/%s/" % (SCRIPTED_PORT, name))
    temporary = os.path.join(install, "Datos", "grande.bin.crvdl")
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and process.poll() is None:
        if os.path.exists(temporary) and os.path.getsize(temporary) > 0:
            break
        time.sleep(0.01)
    arriving = process.poll() is None and os.path.exists(temporary)
    filler = fill(mount)
    _, err = process.communicate(timeout=300)
    failed_for_a_full_disk("disk full", install, process, err, arriving)
    check(not os.path.exists(os.path.join(install, "Datos", "grande.bin")), "disk full: the large file is absent")
    finishes_with_space_again("disk full", install, name, filler, files)


def while_patching(scratch, mount, name):
    """An installed older version, patched from the store; the disk fills while a chunk is held."""
    game, out = os.path.join(scratch, "game"), os.path.join(WWW, name)
    rng = random.Random(17)
    old = rng.randbytes(LARGE)
    files = {"Datos/grande.bin": old, "Datos/chico.txt": b"chico\n" * 100}
    publish(game, out, files, 3)
    install = os.path.join(mount, "QELD")
    os.makedirs(install)
    process = run(install, "http://127.0.0.1:%s/%s/" % (HTTP_PORT, name))
    _, err = process.communicate(timeout=300)
    if not check(process.returncode == 0, "patch, disk full: the older version is installed %s" % err.strip()):
        return
    # Bytes inserted near the start: the first chunk comes from the store, the rest from the old file.
    files["Datos/grande.bin"] = old[:1000] + rng.randbytes(3000) + old[1000:]
    publish(game, out, files, 4)

    process = run(install, "http://127.0.0.1:%s/release/gate/%s/" % (SCRIPTED_PORT, name))
    waiting = os.path.join(out, GATE_WAITING)
    temporary = os.path.join(install, "Datos", "grande.bin.crvdl")
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and process.poll() is None and not os.path.exists(waiting):
        time.sleep(0.01)
    arriving = process.poll() is None and os.path.exists(waiting) and os.path.exists(temporary)
    filler = fill(mount)
    open(os.path.join(out, GATE_OPEN), "wb").close()
    _, err = process.communicate(timeout=300)
    failed_for_a_full_disk("patch, disk full", install, process, err, arriving)
    check(file_digest(os.path.join(install, "Datos", "grande.bin")) == hashlib.sha256(old).hexdigest(),
          "patch, disk full: the older version is intact")
    finishes_with_space_again("patch, disk full", install, name, filler, files)


def main():
    if os.geteuid() != 0:
        print("SKIPPED disk full: mounting the small file system needs root")
        return 0
    # Each scenario on a file system of its own: the first needs room for its files and the
    # session's headroom, the second for an installed older version besides.
    for scenario, megabytes in ((while_downloading, FILESYSTEM_MB), (while_patching, FILESYSTEM_MB + 40)):
        scratch = tempfile.mkdtemp(prefix="corvane-diskfull-")
        name = os.path.basename(scratch)
        mount = os.path.join(scratch, "disco")
        os.makedirs(mount)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dm" % megabytes, "tmpfs", mount]).returncode == 0
        if not mounted:
            print("SKIPPED disk full: this system does not let the test mount a tmpfs")
            shutil.rmtree(scratch)
            return 0
        try:
            scenario(scratch, mount, name)
        finally:
            subprocess.run(["umount", mount])
            shutil.rmtree(scratch, ignore_errors=True)
            shutil.rmtree(os.path.join(WWW, name), ignore_errors=True)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
