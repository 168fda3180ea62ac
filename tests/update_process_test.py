#!/usr/bin/env python3
"""`corvane update` as a process on Linux: what a killed or interrupted update leaves behind.

- Killed with SIGKILL in the middle of a download of large files: at no moment polled does any
  target file hold anything but its old or its new content; a second run finishes, and no
  ".crvdl" temporary remains.
- Interrupted with SIGINT while verifying: exit code 130 and no cache file written.
- Interrupted with SIGINT while downloading: exit code 130 within 4 seconds, and the cache file
  saved as unfinished ("v0").

Needs the servers of tests/servers/start.sh (CORVANE_TEST_* in the environment).
Usage: update_process_test.py CORVANE CORVANE_PUBLISH
Prints one "ok"/"FAILED" line per check and exits 1 if any failed.
"""
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from process_checks import check, file_digest, finish, write

CORVANE, PUBLISH = sys.argv[1], sys.argv[2]
WWW = os.environ["CORVANE_TEST_WWW"]
HTTP_PORT = os.environ["CORVANE_TEST_HTTP_PORT"]
SCRIPTED_PORT = os.environ["CORVANE_TEST_SCRIPTED_PORT"]
STOP_BOUND_SECONDS = 4.0


def publish(game, out, version):
    subprocess.run([PUBLISH, "--game", game, "--out", out, "--version", str(version)],
                   check=True, stdout=subprocess.DEVNULL)


def update(install, url):
    env = dict(os.environ, CORVANE_UPDATE_URL=url)
    # --yes: a folder of game files without Main.exe, as some of these leave, is one the command
    # would otherwise ask about.
    return subprocess.Popen([CORVANE, "update", "--dir", install, "--yes"], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def temporaries(folder):
    return [os.path.join(d, n) for d, _, names in os.walk(folder) for n in names if n.endswith(".crvdl")]


def size_or_zero(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0  # renamed into place or removed since it was listed


def wait_for_line(process, part):
    """Reads the progress lines until one holds part; False if the process ended first."""
    for line in process.stdout:
        if part in line:
            return True
    return False


def game_tree(root, seed, large_files, large_size):
    rng = random.Random(seed)
    files = {}
    for i in range(large_files):
        files["Datos/Grandes/pack %d.bin" % i] = rng.randbytes(large_size)
    for i in range(40):
        files["Datos/Chicos/ñ%02d.txt" % i] = (b"archivo %d semilla %d " % (i, seed)) * (50 + i)
    shutil.rmtree(root, ignore_errors=True)
    for path, data in files.items():
        write(os.path.join(root, path), data)
    return files


def crash_safety(scratch, name):
    game, install = os.path.join(scratch, "game"), os.path.join(scratch, "install")
    out = os.path.join(WWW, name)
    old = game_tree(game, 1, 6, 3 << 20)
    publish(game, out, 1)
    os.makedirs(install)
    first = update(install, "http://127.0.0.1:%s/%s/" % (HTTP_PORT, name))
    first.communicate()
    check(first.returncode == 0, "crash safety: version 1 installed")

    new = game_tree(game, 2, 7, 3 << 20)
    publish(game, out, 2)
    wanted = {p: ({hashlib.sha256(old[p]).hexdigest()} if p in old else {None}) | {hashlib.sha256(d).hexdigest()}
              for p, d in new.items()}

    # The scripted server trickles the gzips out, so the kill lands in the middle of transfers.
    process = update(install, "http://127.0.0.1:%s/release/slow/%s/" % (SCRIPTED_PORT, name))
    seen = {}
    bad = []
    replaced = 0
    killed = False
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        for path, allowed in wanted.items():
            local = os.path.join(install, path)
            try:
                st = os.stat(local)
            except FileNotFoundError:
                if None not in allowed:
                    bad.append(path + " missing")
                continue
            key = (st.st_ino, st.st_size, st.st_mtime_ns)
            if seen.get(path) == key:
                continue
            seen[path] = key
            try:
                value = file_digest(local)
            except FileNotFoundError:
                continue
            if value not in allowed:
                bad.append(path + " holds neither its old nor its new content")
            elif value == hashlib.sha256(new[path]).hexdigest():
                replaced += 1
        if killed:
            break
        if replaced >= 1 and any(size_or_zero(t) > 0 for t in temporaries(install) if "Grandes" in t):
            process.send_signal(signal.SIGKILL)
            process.wait()
            killed = True  # one more look at every file after the kill
        time.sleep(0.01)
    check(killed, "crash safety: killed in the middle of a download")
    check(not bad, "crash safety: every file old or new while downloading (%s)" % "; ".join(bad[:3]))

    rerun = update(install, "http://127.0.0.1:%s/%s/" % (HTTP_PORT, name))
    rerun.communicate()
    check(rerun.returncode == 0, "crash safety: the next run finishes")
    check(all(file_digest(os.path.join(install, p)) == hashlib.sha256(d).hexdigest() for p, d in new.items()),
          "crash safety: every file new after the next run")
    check(not temporaries(install), "crash safety: no .crvdl left")
    shutil.rmtree(out, ignore_errors=True)


def interrupt_while_verifying(scratch, name):
    # Files of the listed size and no cache: each is hashed. 2 GiB of sparse zeros keep the pass busy
    # without filling the disk.
    install = os.path.join(scratch, "verify")
    os.makedirs(install)
    size = 256 << 20
    zero_digest = hashlib.sha256(bytes(size)).hexdigest()
    entries = []
    for i in range(8):
        path = os.path.join(install, "grande%d.bin" % i)
        with open(path, "wb") as f:
            f.truncate(size)
        entries.append('{"path":"grande%d.bin","sha256":"%s","size":%d,"csize":1}' % (i, zero_digest, size))
    write(os.path.join(WWW, name, "manifest.json"), ('{"version":4,"files":[%s]}' % ",".join(entries)).encode())

    process = update(install, "http://127.0.0.1:%s/%s/" % (HTTP_PORT, name))
    verifying = wait_for_line(process, "archivos revisados")
    process.send_signal(signal.SIGINT)
    process.communicate()
    check(verifying, "interrupt while verifying: the pass was running")
    check(process.returncode == 130, "interrupt while verifying: exit code 130 (got %s)" % process.returncode)
    check(not os.path.exists(os.path.join(install, ".launcher", "win7_cache.txt")),
          "interrupt while verifying: no cache file written")
    shutil.rmtree(os.path.join(WWW, name), ignore_errors=True)


def interrupt_while_downloading(scratch, name):
    game, install = os.path.join(scratch, "game2"), os.path.join(scratch, "download")
    out = os.path.join(WWW, name)
    game_tree(game, 3, 4, 2 << 20)
    publish(game, out, 5)
    os.makedirs(install)
    process = update(install, "http://127.0.0.1:%s/release/slow/%s/" % (SCRIPTED_PORT, name))
    downloading = wait_for_line(process, "archivos ·")
    start = time.monotonic()
    process.send_signal(signal.SIGINT)
    process.communicate()
    took = time.monotonic() - start
    check(downloading, "interrupt while downloading: files were arriving")
    check(process.returncode == 130, "interrupt while downloading: exit code 130 (got %s)" % process.returncode)
    check(took < STOP_BOUND_SECONDS, "interrupt while downloading: ended within 4 s (%.2f s)" % took)
    cache = os.path.join(install, ".launcher", "win7_cache.txt")
    with open(cache, "rb") if os.path.exists(cache) else open(os.devnull, "rb") as f:
        check(f.read(3) == b"v0\n", "interrupt while downloading: cache saved as unfinished")
    shutil.rmtree(out, ignore_errors=True)


def main():
    scratch = tempfile.mkdtemp(prefix="corvane-process-")
    tag = os.path.basename(scratch)
    try:
        crash_safety(scratch, tag + "-crash")
        interrupt_while_verifying(scratch, tag + "-verify")
        interrupt_while_downloading(scratch, tag + "-cancel")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
