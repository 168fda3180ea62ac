"""What the process-level test scripts share: one "ok"/"FAILED" line per check, the count of
failures for the exit code, the file helpers they all need, and the way they start `corvane update`."""
import hashlib
import os
import subprocess
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUN_BOUND_SECONDS = 900  # a run that takes longer has hung

failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def finish():
    """Prints how many checks failed; the script's exit code."""
    print("%d failed" % len(failures))
    return 1 if failures else 0


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class Runner:
    """Starts `corvane update` on a folder, natively or under Wine."""

    def __init__(self, corvane, wine):
        self.corvane, self.wine = corvane, wine

    def start(self, install, url):
        env = dict(os.environ, CORVANE_UPDATE_URL=url)
        if self.wine:
            command = [os.path.join(ROOT, "scripts", "run-win32.sh"), self.corvane, "update", "--dir",
                       "Z:" + install.replace("/", "\\")]
        else:
            command = [self.corvane, "update", "--dir", install]
        process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # The first progress line says the session is under way: the start of its active time.
        process.started = threading.Event()
        process.lines = []

        def read():
            for line in process.stdout:
                process.lines.append(line)
                process.started.set()
            process.started.set()

        process.reader = threading.Thread(target=read, daemon=True)
        process.reader.start()
        return process

    def emulator_ended(self, rc, err):
        return self.wine and rc < 0 and "uncaught target signal" in err

    @staticmethod
    def finish(process):
        try:
            process.wait(timeout=RUN_BOUND_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        process.reader.join()
        return process.returncode, process.stderr.read().decode(errors="replace")
