#!/usr/bin/env python3
"""Races a running ZELKA with changes to its nodelists and with signals.

    races.py ZELKA [TRIALS]

On a synthetic pair of 200,000 node lines, each trial starts a whole-zone
run with /B /D over last week's report, and at a random moment within the
run's usual time does one thing: replaces the older nodelist by another
file (mv), removes it, cuts it short, rewrites it in place with the same
size, extends it, or sends SIGINT, SIGTERM or SIGHUP. Then it checks the
rules: a nodelist is read whole once, at the start, so a change after that
read changes nothing (exit 0, the right report); a change while it is read
is "Error reading file" with exit 3; a change before it yields the report
of the nodelist as changed (the same as a later run on the files as they
now are), or, where the change made the older edition the later one, the
question about the dates, or for a nodelist removed before it was read,
"not found" or "Error opening file"; a signal leaves last week's report, or the new one whole
where it came after the report took its name; a failed run leaves last
week's report; no run leaves a stray file.
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LAST_WEEK = b"last week's report\r\n"


def start(zelka, folder):
    env = dict(os.environ, ZELKA_PROGRAM_DIR=folder, TZ="UTC")
    return subprocess.Popen([zelka, "/1NEWER.NL", "/2OLDER.NL", "/Z1", "/B", "/D"], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def replace(path):
    other = path + ".other"
    with open(other, "wb") as out:
        out.write(b"Zone,1,Another_edition\r\n,1,Somebody_else\r\n\x1a")
    os.rename(other, path)


def rewrite_same_size(path):
    with open(path, "r+b") as out:
        out.seek(os.path.getsize(path) // 2)
        out.write(b"X" * 4096)


def extend(path):
    with open(path, "ab") as out:
        out.write(b",99999,Appended,City,Sysop,1-555,300,CM\r\n")


ACTIONS = {
    "replaced": replace,
    "removed": os.remove,
    "cut short": lambda path: os.truncate(path, os.path.getsize(path) // 3),
    "rewritten in place": rewrite_same_size,
    "extended": extend,
}
SIGNALS = {"SIGINT": signal.SIGINT, "SIGTERM": signal.SIGTERM, "SIGHUP": signal.SIGHUP}


def report_now(zelka, folder):
    """The report of a run on the folder's nodelists as they now are."""
    again = tempfile.mkdtemp(prefix="zelka-races-")
    try:
        for name in ("NEWER.NL", "OLDER.NL"):
            if os.path.exists(os.path.join(folder, name)):
                shutil.copy2(os.path.join(folder, name), again)
        run = start(zelka, again)
        run.communicate()
        path = os.path.join(again, "ZELKA.RES")
        return (run.returncode, open(path, "rb").read()) if os.path.exists(path) else (run.returncode, None)
    finally:
        shutil.rmtree(again)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    zelka = os.path.abspath(sys.argv[1])
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    source = tempfile.mkdtemp(prefix="zelka-races-")
    try:
        subprocess.run([sys.executable, os.path.join(HERE, "make_nodelists.py"), "200000", source], check=True)
        with open(os.path.join(source, "ZELKA.RES"), "wb") as out:
            out.write(LAST_WEEK)
        # The right report, and how long a run takes.
        reference = tempfile.mkdtemp(prefix="zelka-races-")
        for name in ("NEWER.NL", "OLDER.NL", "ZELKA.RES"):
            shutil.copy2(os.path.join(source, name), reference)
        began = time.perf_counter()
        run = start(zelka, reference)
        run.communicate()
        usual = time.perf_counter() - began
        with open(os.path.join(reference, "ZELKA.RES"), "rb") as report:
            right = report.read()
        shutil.rmtree(reference)
        failures = 0
        for what in list(ACTIONS) + list(SIGNALS):
            outcomes = {}
            for _ in range(trials):
                folder = tempfile.mkdtemp(prefix="zelka-races-")
                for name in ("NEWER.NL", "OLDER.NL", "ZELKA.RES"):
                    shutil.copy2(os.path.join(source, name), folder)
                run = start(zelka, folder)
                time.sleep(random.uniform(0, usual))
                if what in ACTIONS:
                    ACTIONS[what](os.path.join(folder, "OLDER.NL"))
                elif run.poll() is None:
                    run.send_signal(SIGNALS[what])
                _, console = run.communicate()
                with open(os.path.join(folder, "ZELKA.RES"), "rb") as report:
                    text = report.read()
                names = sorted(os.listdir(folder))
                code = run.returncode
                if code == 0 and text == right:
                    outcome = "right report"
                elif code == 3 and b"Error reading file" in console and text == LAST_WEEK:
                    outcome = "read error, last week's report"
                elif code == 5 and b"has earlier date" in console and text == LAST_WEEK:
                    # Changed before the date check: the older edition is now the later one.
                    outcome = "date question, last week's report"
                elif code == 3 and (b"not found" in console or b"Error opening file" in console) and text == LAST_WEEK:
                    outcome = "not found, last week's report"
                elif code == 0 and what in ACTIONS and report_now(zelka, folder) == (0, text):
                    outcome = "report of the changed nodelist"
                elif code < 0 and text == LAST_WEEK:
                    outcome = "ended by the signal, last week's report"
                elif code < 0 and text == right:
                    # The report had taken its name, whole, before the signal came.
                    outcome = "ended by the signal, the right report"
                else:
                    outcome = "WRONG (exit %d, report of %d bytes)" % (code, len(text))
                stray = [n for n in names if n not in ("NEWER.NL", "OLDER.NL", "ZELKA.RES")]
                if stray:
                    outcome = "WRONG (stray %s)" % stray
                allowed = (["right report", "read error, last week's report", "date question, last week's report",
                            "not found, last week's report", "report of the changed nodelist"]
                           if what in ACTIONS else ["right report", "ended by the signal, last week's report",
                                                    "ended by the signal, the right report"])
                if outcome not in allowed:
                    failures += 1
                outcomes[outcome] = outcomes.get(outcome, 0) + 1
                shutil.rmtree(folder)
            print("%-20s %s" % (what, ", ".join("%d %s" % (n, o) for o, n in sorted(outcomes.items()))))
        print("a run takes %.3f s; %d trials each; %s" % (usual, trials, "all as they should be" if not failures
                                                           else "%d WRONG" % failures))
        sys.exit(1 if failures else 0)
    finally:
        shutil.rmtree(source)


if __name__ == "__main__":
    main()
