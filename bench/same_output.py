#!/usr/bin/env python3
"""Holds two builds of ZELKA to the same output.

    same_output.py [--without MEMBER,...] OLD-ZELKA NEW-ZELKA [NODELISTS [NODES ...]]

Runs both builds on the same comparisons and compares, byte for byte, the
report, the JSON document, the console transcript (run time aside) and the
exit code of each: the real editions of NODELISTS (default ../shared/
nodelists beside the project), bare, packed and as nodediffs, with every
option set below, and synthetic pairs made by make_nodelists.py (of 3000
and 40000 node lines, or of the sizes given). Prints
each comparison that differs and ends with code 1 if any does.
--without drops the JSON members named, wherever they stand, before the
documents are compared: for a change that adds or alters those on purpose.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

OPTION_SETS = [
    ["/B"], ["/D"], ["/B", "/D"], ["/X", "/B", "/D"], ["/X", "/D"], ["/B", "/SNEW-"], ["/D", "/SEXC-", "/SHUB-"],
    ["/SLIN-"], ["/SNEW-", "/SEXC-", "/SHUB-", "/SLIN-"], ["/B", "/D", "/J"], ["/X", "/B", "/J"],
    ["/D", "/SNEW-", "/J"], ["/B", "/SEXC-", "/J"],
]


WITHOUT = set()


def without(value):
    if isinstance(value, dict):
        return {k: without(v) for k, v in value.items() if k not in WITHOUT}
    if isinstance(value, list):
        return [without(v) for v in value]
    return value


def run(zelka, folder, newer, older, range_keys, options):
    for name in ("ZELKA.RES", "OUT.JSON"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    arguments = [zelka, "/1" + newer, "/2" + older] + range_keys
    arguments += ["/JOUT.JSON" if o == "/J" else o for o in options]
    env = dict(os.environ, ZELKA_PROGRAM_DIR=folder, TZ="UTC")
    done = subprocess.run(arguments, cwd=folder, env=env, input=b"y", capture_output=True)
    console = re.sub(rb"Total runtime: [0-9.]+ seconds", b"Total runtime: T seconds", done.stderr)
    files = []
    for name in ("ZELKA.RES", "OUT.JSON"):
        path = os.path.join(folder, name)
        files.append(open(path, "rb").read() if os.path.exists(path) else None)
    if WITHOUT and files[1] is not None:
        files[1] = json.dumps(without(json.loads(files[1])))
    return done.returncode, console, done.stdout, files


def compare(old, new, folder, newer, older, range_keys, options, failures):
    a = run(old, folder, newer, older, range_keys, options)
    b = run(new, folder, newer, older, range_keys, options)
    if a != b:
        what = " ".join(["/1" + newer, "/2" + older] + range_keys + options)
        parts = [name for name, x, y in zip(["exit code", "console", "output", "report", "json"],
                                            [a[0], a[1], a[2]] + a[3], [b[0], b[1], b[2]] + b[3]) if x != y]
        failures.append("%s: %s differ" % (what, ", ".join(parts)))
    return a[0]


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--without":
        WITHOUT.update(sys.argv[2].split(","))
        del sys.argv[1:3]
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shared = sys.argv[3] if len(sys.argv) > 3 else os.path.join(HERE, "..", "..", "shared", "nodelists")
    failures = []
    count = 0
    with tempfile.TemporaryDirectory(prefix="zelka-same-") as folder:
        cases = []
        if os.path.isdir(shared):
            for sub in ("", "packed", "world"):
                for name in sorted(os.listdir(os.path.join(shared, sub))):
                    if name != "SOURCE.txt" and os.path.isfile(os.path.join(shared, sub, name)):
                        shutil.copy(os.path.join(shared, sub, name), folder)
            os.utime(os.path.join(folder, "NODELIST.122"), (1398988800, 1398988800))
            os.utime(os.path.join(folder, "Z2DAILY.067"), (1741392000, 1741392000))
            tqw = [["/Z1337"], ["/N1337"], ["/R1337"], ["/Z1337", "/N1"], ["/Z1"]]
            cases += [("TQW_20221201T144719_336.NL", "TQW_20190828T122536_242.NL", r) for r in tqw]
            cases += [("TQW_20221206T091739_343.NL", "TQW_20221205T183502_343.NL", r) for r in tqw[:2]]
            cases += [("TQW_20190828T190156_242.NL", "TQW_20190828T122536_242.NL", ["/Z1337"])]
            world = [["/Z2"], ["/Z1"], ["/Z3"], ["/R24"], ["/N2401"], ["/Z2", "/R24"], ["/Z1", "/N106"]]
            cases += [("Z2DAILY.067", "NODELIST.122", r) for r in world]
            cases += [("NODELIST.122", "Z2DAILY.067", ["/Z2"])]
            cases += [("TQWNET.Z05", "TQW_20260514T065142_135.NL", ["/Z1337"]),
                      ("TQWNET.Z68", "TQWNET.Z05", ["/Z1337"]),
                      ("TQWNET.D42", "TQW_20260514T065142_135.NL", ["/Z1337"]),
                      ("TQWNET.D33", "TQW_20260716T072735_198.NL", ["/Z1337"]),
                      ("TQWNET.D42", "TQW_20260716T072735_198.NL", ["/Z1337"]),
                      ("TQW_20260522T123709_142.NL", "TQWNET.D42", ["/Z1337"])]
        for nodes in [int(n) for n in sys.argv[4:]] or (3000, 40000):
            sub = os.path.join(folder, "synthetic%d" % nodes)
            subprocess.run([sys.executable, os.path.join(HERE, "make_nodelists.py"), str(nodes), sub], check=True)
            for name in ("NEWER.NL", "OLDER.NL"):
                shutil.copy(os.path.join(sub, name), os.path.join(folder, "S%d%s" % (nodes, name)))
            cases += [("S%dNEWER.NL" % nodes, "S%dOLDER.NL" % nodes, r) for r in (["/Z1"], ["/Z2"], ["/N100001"])]
        for newer, older, range_keys in cases:
            for options in OPTION_SETS:
                compare(old, new, folder, newer, older, range_keys, options, failures)
                count += 1
    for failure in failures:
        print(failure)
    print("%d comparisons, %d differ" % (count, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
