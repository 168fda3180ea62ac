"""What the process-level test scripts share: one "ok"/"FAILED" line per check, the count of
failures for the exit code, and the file helpers they all need."""
import hashlib
import os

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
