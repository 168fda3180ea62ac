#!/usr/bin/env python3
"""`corvane update` killed with SIGKILL at random moments, again and again.

Two stages, each from its own starting folder: a fresh install of release 1 into an empty folder,
and the update of a complete release-1 installation to release 2 (large and small files changed,
added and retired). Each run is killed at a random moment of its active time; after every kill:

- every file of either release holds exactly its content before the stage or its content in the
  stage's release (or is absent, where that is one of the two);
- the folder holds nothing else but the launcher's working files and ".crvdl" downloads;
- nothing outside the installation folder changed;
- the cache file is the one the run started with, or a complete new one, and every record in it
  that matches a file's size and write time names that file's true digest;
- so does every complete record of the cache's journal, whose last line alone may be cut short.
The fresh install has enough small files for the download phase to add to the journal twice.

A run that ends before its kill must end up to date; the folder then goes back to the stage's
starting point. After the stage's last kill one uninterrupted run must exit 0 with the folder
identical to the release and no ".crvdl" or ".tmp" file left anywhere in it.

The releases carry a chunk store, and their large files (2 to 5 MiB) are the store's: a killed
run leaves a large file's ".crvdl" holding its first bytes, and the next run resumes from it. So
the kills of both stages also land in resumed downloads and in patches, and one more check kills
a fresh install once a large file's ".crvdl" holds a mebibyte: the next run must say it resumes,
count the kept bytes as copied from the folder, and receive less than the gzips of the files it
still had to fetch.

With --wine the program is a 32-bit Windows build run through scripts/run-win32.sh; the process
killed is the Wine process that runs it. Under the i386 emulator such a process now and then dies
of a signal the emulator could not hand to it ("qemu: uncaught target signal"); a fault of the
program itself reaches Wine's handler instead and ends as an unhandled exception. That end comes
at a random moment like a kill, so it is checked as one, counted, and the run is not taken as the
stage's own.

Needs the servers of tests/servers/start.sh (CORVANE_TEST_WWW, CORVANE_TEST_HTTP_PORT).
Usage: update_torture_test.py [--kills N] [--seed S] [--wine] CORVANE CORVANE_PUBLISH
Prints one "ok"/"FAILED" line per check and exits 1 if any failed. The test run gives it 20 kills
on Linux (CORVANE_TORTURE_KILLS) and 20 under 32-bit Wine on the shipped corvane.exe
(CORVANE_WINE_TORTURE_KILLS); by hand, many more:

    python3 tests/update_torture_test.py --kills 200 --seed 7 \
        build/linux-asan/tools/corvane build/linux-asan/tools/corvane-publish
"""
import argparse
import hashlib
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from process_checks import RUN_BOUND_SECONDS, Runner, check, file_digest, finish, write

WORK_FILES = {"win7_log.txt", "win7_cache.txt", "win7_cache.txt.tmp", "win7_cache_new.txt", "win7_session.txt",
              "win7_session.txt.tmp", "win7_lock", "escritura.tmp", "manifest.json", "manifest.json.tmp",
              "release.json", "release.json.tmp", "win7_partial.txt", "win7_partial.txt.tmp",
              "win7_verified.txt", "win7_verified.txt.tmp"}
# The kept copies of the release record and its manifest: under their own names always whole.
KEPT_DOCUMENTS = {"manifest.json", "release.json"}


def why(text):
    return " (%s)" % text if text else ""


def digest(data):
    return hashlib.sha256(data).hexdigest()


def release_files(seed, previous=None):
    """A game of a few large incompressible files and many small ones. With previous, a next
    release: some files changed (large and small), some retired, some added."""
    rng = random.Random(seed)
    if previous is None:
        files = {"Datos/Grandes/pack %d.bin" % i: rng.randbytes(rng.randrange(2 << 20, 5 << 20)) for i in range(4)}
        for i in range(640):
            files["Datos/Chicos/%02d/ñandú %03d.txt" % (i % 7, i)] = rng.randbytes(rng.randrange(0, 8000))
        files["Main.exe"] = rng.randbytes(700000)
        return files
    files = dict(previous)
    names = sorted(files)
    for name in rng.sample(names, 40):
        if rng.random() < 0.25:
            del files[name]
        else:
            files[name] = rng.randbytes(len(files[name]) if rng.random() < 0.5 else rng.randrange(0, 5 << 20))
    for i in range(20):
        files["Nuevos/extra %02d.dat" % i] = rng.randbytes(rng.randrange(0, 3 << 20) if i < 2 else rng.randrange(0, 9000))
    return files


def publish(game, files, out, version, publisher):
    shutil.rmtree(game, ignore_errors=True)
    for path, data in files.items():
        write(os.path.join(game, path), data)
    subprocess.run(publisher + ["--game", game, "--out", out, "--version", str(version)], check=True,
                   stdout=subprocess.DEVNULL)


def tree(folder):
    """Every file below folder: relative "/" path -> absolute path."""
    out = {}
    for d, _, names in os.walk(folder):
        for n in names:
            full = os.path.join(d, n)
            out[os.path.relpath(full, folder).replace(os.sep, "/")] = full
    return out


def snapshot(folder, skip):
    """Size, write time and digest of every file below folder except those below skip."""
    out = {}
    for rel, full in tree(folder).items():
        if full.startswith(skip + os.sep):
            continue
        st = os.lstat(full)
        out[rel] = (st.st_size, st.st_mtime_ns, file_digest(full))
    return out


def read_or_none(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def cache_problems(text, install):
    """What is wrong with a cache file that is not the previous one: it must be complete, and every
    record that matches a file's size and write time must name the file's true digest."""
    if not text.startswith(b"v") or not text.endswith(b"\n"):
        return ["cache file incomplete"]
    lines = text.split(b"\n")[:-1]
    try:
        int(lines[0][1:])
    except ValueError:
        return ["cache version line %r" % lines[0]]
    return record_problems(lines[1:], install)


def journal_problems(text, install):
    """What is wrong with the cache's journal: a first line that names the cache file, then records
    as the cache file's; only the last line, which a kill may cut, can lack its line end."""
    lines = text.split(b"\n")[:-1]
    if not lines:
        return []
    parts = lines[0].split(b"\t")
    if len(parts) != 3 or parts[0] != b"base" or not parts[1].isdigit() or not parts[2].isdigit():
        return ["journal first line %r" % lines[0][:80]]
    return ["journal " + problem for problem in record_problems(lines[1:], install)]


def record_problems(lines, install):
    problems = []
    for line in lines:
        parts = line.split(b"\t", 3)
        if len(parts) != 4 or not parts[0].isdigit() or not parts[1].isdigit() or len(parts[2]) != 64:
            problems.append("cache line %r" % line[:80])
            continue
        local = os.path.join(install, parts[3].decode())
        try:
            st = os.stat(local)
        except FileNotFoundError:
            continue
        write_time = st.st_mtime_ns // 100 + 116444736000000000
        if st.st_size == int(parts[0]) and write_time == int(parts[1]) and file_digest(local) != parts[2].decode():
            problems.append("cache vouches for wrong bytes in " + parts[3].decode())
    return problems


class Stage:
    def __init__(self, name, scratch, install, base, old, new, url):
        self.name, self.scratch, self.install, self.base = name, scratch, install, base
        self.old, self.new, self.url = old, new, url
        self.allowed = {}
        for path in set(old) | set(new):
            self.allowed[path] = {digest(old[path]) if path in old else None,
                                  digest(new[path]) if path in new else None}

    def cache_file(self):
        """The cache file's bytes, or None when there is none."""
        return read_or_none(os.path.join(self.install, ".launcher", "win7_cache.txt"))

    def journal(self):
        """The cache journal's bytes, or None when there is none."""
        return read_or_none(os.path.join(self.install, ".launcher", "win7_cache_new.txt"))

    def reset(self):
        shutil.rmtree(self.install, ignore_errors=True)
        shutil.copytree(self.base, self.install, symlinks=True)

    def look(self, cache_before, outside_before):
        """Every problem with the folder as a killed run left it."""
        problems = []
        present = tree(self.install)
        for path, allowed in self.allowed.items():
            full = present.pop(path, None)
            value = file_digest(full) if full else None
            if value not in allowed:
                problems.append(path + (" holds neither its old nor its new content" if full else " is missing"))
        for rel in present:
            name = rel.rsplit("/", 1)[-1]
            if rel.endswith(".crvdl") and rel[:-len(".crvdl")] in self.allowed:
                continue
            if rel.startswith(".launcher/") and name in KEPT_DOCUMENTS:
                try:
                    json.loads(open(present[rel], "rb").read())
                except ValueError:
                    problems.append("kept document torn: " + rel)
                continue
            if rel.startswith(".launcher/") and name in WORK_FILES:
                continue
            problems.append("unexpected file " + rel)
        if snapshot(self.scratch, self.install) != outside_before:
            problems.append("something outside the installation folder changed")
        cache = self.cache_file()
        if cache != cache_before:
            problems += cache_problems(cache or b"", self.install)
        problems += journal_problems(self.journal() or b"", self.install)
        return problems

    def complete(self):
        """Every problem with the folder after a run that ended up to date."""
        problems = []
        present = tree(self.install)
        for path, data in self.new.items():
            full = present.pop(path, None)
            if not full or file_digest(full) != digest(data):
                problems.append(path + " differs from the release")
        for rel in present:
            if rel.endswith(".crvdl") or rel.endswith(".tmp") or not rel.startswith(".launcher/"):
                problems.append("left behind: " + rel)
        cache = self.cache_file() or b""
        problems += cache_problems(cache, self.install)
        if self.journal() is not None:
            problems.append("the cache's journal outlived the session's last save")
        return problems


def processes_on(folder):
    """Processes whose command line names folder: a killed run must leave none (under Wine the
    process killed must be the one that runs the program)."""
    tag = os.path.basename(os.path.dirname(folder)).encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if tag in f.read():
                    found.append(pid)
        except OSError:
            pass
    return found


class EmulatorEnds:
    """The runs the emulator ended, each checked as a kill."""

    def __init__(self):
        self.count, self.first_bad = 0, None

    def look(self, stage, cache_before, outside):
        self.count += 1
        problems = stage.look(cache_before, outside)
        if problems and self.first_bad is None:
            self.first_bad = "a run the emulator ended: " + "; ".join(problems[:4])


def run_whole(stage, runner, outside, emulator, from_start):
    """One run to its end, again after a run the emulator ended (at most three times), from the
    stage's starting point or from the folder as the last run left it. Its exit code, error output
    and active time."""
    for attempt in range(3):
        if from_start and attempt > 0:
            stage.reset()
        cache_before = stage.cache_file()
        process = runner.start(stage.install, stage.url)
        process.started.wait(RUN_BOUND_SECONDS)
        active_from = time.monotonic()
        rc, err = runner.finish(process)
        active = time.monotonic() - active_from
        if not runner.emulator_ended(rc, err):
            break
        emulator.look(stage, cache_before, outside)
    return rc, err, active


def torture(stage, runner, kills, rng):
    started = time.monotonic()
    stage.reset()
    outside = snapshot(stage.scratch, stage.install)
    emulator = EmulatorEnds()
    # One run from the starting point measures the active time that the kills are spread over.
    rc, err, active = run_whole(stage, runner, outside, emulator, True)
    if not check(rc == 0 and not stage.complete(), "%s: an uninterrupted run installs the release%s" %
                 (stage.name, why(err.strip()[-200:]))):
        return
    stage.reset()

    done, finished_early, first_bad = 0, 0, None
    mid_download, cache_rewritten, journals = 0, 0, 0
    runs = 0
    while done < kills and runs < 4 * kills + 10:  # most runs must be killed, or the kills land nowhere
        runs += 1
        cache_before = stage.cache_file()
        process = runner.start(stage.install, stage.url)
        process.started.wait(RUN_BOUND_SECONDS)
        time.sleep(rng.uniform(0, active * 1.1))
        if process.poll() is None:
            process.send_signal(signal.SIGKILL)
            runner.finish(process)
            done += 1
            problems = stage.look(cache_before, outside)
            if processes_on(stage.install):
                problems.append("a process still runs on the folder after the kill")
            mid_download += any(rel.endswith(".crvdl") for rel in tree(stage.install))
            cache_rewritten += stage.cache_file() != cache_before
            journals += stage.journal() is not None
            if problems and first_bad is None:
                first_bad = "kill %d: %s" % (done, "; ".join(problems[:4]))
            continue
        rc, err = runner.finish(process)
        if runner.emulator_ended(rc, err):
            emulator.look(stage, cache_before, outside)
            continue
        finished_early += 1
        problems = stage.complete() if rc == 0 else ["exit code %d: %s" % (rc, err.strip()[-200:])]
        if problems and first_bad is None:
            first_bad = "a run that ended before its kill: " + "; ".join(problems[:4])
        stage.reset()
    check(done == kills, "%s: %d of %d runs killed before they ended" % (stage.name, done, runs))
    check(first_bad is None, "%s: %d kills, each leaving old or new files, no stray file, an old or complete "
          "cache%s" % (stage.name, done, why(first_bad)))

    rc, err, _ = run_whole(stage, runner, outside, emulator, False)
    problems = stage.complete() if rc == 0 else ["exit code %d: %s" % (rc, err.strip()[-200:])]
    check(not problems, "%s: after the last kill one run ends up to date, identical to the release, with no "
          ".crvdl or .tmp left%s" % (stage.name, why("; ".join(problems[:4]))))
    if emulator.count:
        check(emulator.first_bad is None, "%s: %d runs the emulator ended, each leaving what a kill may leave%s" %
              (stage.name, emulator.count, why(emulator.first_bad)))
    check(snapshot(stage.scratch, stage.install) == outside, "%s: nothing outside the folder changed" % stage.name)
    print("  %s: %d kills (%d left a .crvdl, %d after the cache file changed, %d with a cache journal), %d runs "
          "ended before their kill, %d ended by the emulator, active time of a whole run %.2f s, %.0f s in all" %
          (stage.name, done, mid_download, cache_rewritten, journals, finished_early, emulator.count, active,
           time.monotonic() - started), flush=True)


TRANSFERRED = re.compile(rb"bytes: (\d+) recibidos en trozos, (\d+) en archivos enteros, (\d+) copiados de la carpeta")


def resume_after_kill(stage, runner, served):
    """A fresh install killed once a large file's download holds a mebibyte; the next run goes on
    from what that left."""
    with open(os.path.join(served, "manifest.json"), "rb") as f:
        csize = {entry["path"]: entry["csize"] for entry in json.load(f)["files"]}
    def leftovers():
        found = {}
        for rel, full in tree(stage.install).items():
            if rel.startswith("Datos/Grandes/") and rel.endswith(".crvdl"):
                try:
                    size = os.path.getsize(full)
                except FileNotFoundError:
                    continue
                if size >= 1 << 20:
                    found[rel[:-len(".crvdl")]] = size
        return found

    left = {}
    for attempt in range(3):
        stage.reset()
        process = runner.start(stage.install, stage.url)
        process.started.wait(RUN_BOUND_SECONDS)
        deadline = time.monotonic() + RUN_BOUND_SECONDS
        while process.poll() is None and time.monotonic() < deadline and not leftovers():
            time.sleep(0.005)
        if process.poll() is None:
            process.send_signal(signal.SIGKILL)
        runner.finish(process)
        # A run that ended first (or a download that ended right before the kill) is tried again.
        left = leftovers()
        if left:
            break
    if not check(left, "resume: a run killed with a mebibyte of a large file downloaded"):
        return
    missing = [path for path, data in stage.new.items()
               if file_digest_or_none(os.path.join(stage.install, path)) != digest(data)]
    rc, err = runner.finish(runner.start(stage.install, stage.url))
    if not check(rc == 0 and not stage.complete(), "resume: the run after the kill installs the release%s" %
                 why(err.strip()[-200:])):
        return
    log = read_or_none(os.path.join(stage.install, ".launcher", "win7_log.txt")) or b""
    resumed = [path for path in left if ("%s: se sigue desde " % path).encode() in log]
    check(resumed, "resume: the next run goes on from the killed run's leftovers (%s)" % ", ".join(sorted(left)))
    found = TRANSFERRED.search(log)
    if not check(found, "resume: the run logs its bytes"):
        return
    chunks, whole, copied = (int(n) for n in found.groups())
    fetch = sum(csize[path] for path in missing)
    check(copied > 0 and chunks + whole < fetch,
          "resume: %d bytes received and %d copied, against %d bytes of gzips to fetch" % (chunks + whole, copied, fetch))


def file_digest_or_none(path):
    try:
        return file_digest(path)
    except FileNotFoundError:
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kills", type=int, default=20, help="kills over both stages")
    parser.add_argument("--seed", type=int, default=13)
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("corvane")
    parser.add_argument("publisher")
    args = parser.parse_args()
    publisher = [os.path.abspath(args.publisher)]  # a Linux build: only the launcher is under test
    www, port = os.environ["CORVANE_TEST_WWW"], os.environ["CORVANE_TEST_HTTP_PORT"]
    rng = random.Random(args.seed)
    print("seed %d, %d kills" % (args.seed, args.kills), flush=True)

    scratch = tempfile.mkdtemp(prefix="corvane-torture-")
    tag = os.path.basename(scratch)
    served = [os.path.join(www, tag + "-1"), os.path.join(www, tag + "-2")]
    try:
        # Something beside the installation that no run may touch.
        write(os.path.join(scratch, "vecino", "notas.txt"), b"no tocar\n")
        old = release_files(args.seed)
        new = release_files(args.seed + 1, old)
        # Release 2 is published over release 1, so its manifest retires what release 1 had.
        publish(os.path.join(scratch, "game"), old, served[1], 1, publisher)
        shutil.copytree(served[1], served[0])
        publish(os.path.join(scratch, "game"), new, served[1], 2, publisher)
        shutil.rmtree(os.path.join(scratch, "game"))
        urls = ["http://127.0.0.1:%s/%s/" % (port, os.path.basename(s)) for s in served]

        install = os.path.join(scratch, "QELD Corvane")
        empty = os.path.join(scratch, "base-empty")
        os.makedirs(empty)
        fresh = Stage("fresh install", scratch, install, empty, {}, old, urls[0])
        runner = Runner(os.path.abspath(args.corvane), args.wine)
        torture(fresh, runner, args.kills // 2, rng)
        resume_after_kill(fresh, runner, served[0])

        # The update starts from a complete installation of release 1, as a run leaves it.
        installed = os.path.join(scratch, "base-installed")
        shutil.copytree(empty, installed)
        rc, err = Runner.finish(runner.start(installed, urls[0]))
        if check(rc == 0, "release 1 installed for the update stage%s" % why(err.strip()[-200:])):
            update = Stage("update", scratch, install, installed, old, new, urls[1])
            torture(update, runner, args.kills - args.kills // 2, rng)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        for s in served:
            shutil.rmtree(s, ignore_errors=True)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
