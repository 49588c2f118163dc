#!/usr/bin/env python3
"""Times ZELKA on the real world lists beside the project, each output
against the plain run.

    real.py ZELKA [NODELISTS-FOLDER]

The 1996/97 pair (NODELIST.003 newer, NODELIST.362 older, zone 1, /B /D):
the plain run, /E, /J and /W, and GNU diff of the two files. The 2014/2025
pair (Z2DAILY.067 newer, NODELIST.122 older, zone 2, /B /E): the run, and
the same with /W, whose page is also measured in bytes per table row.
Every variant runs once a round, 25 rounds in turn, pinned to one processor
where taskset is at hand; the medians and their ratios are printed.
"""
import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from bench import timed  # noqa: E402
ROUNDS = 25


def medians(variants, folder):
    times = {name: [] for name, _ in variants}
    for _ in range(ROUNDS):
        for name, command in variants:
            times[name].append(timed(command, folder)[0])
    return {name: statistics.median(t) for name, t in times.items()}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    zelka = os.path.abspath(sys.argv[1])
    shared = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "shared", "nodelists")
    world = os.path.join(shared, "world")
    taskset = shutil.which("taskset")
    pin = [taskset, "-c", "1"] if taskset else []
    with tempfile.TemporaryDirectory() as folder:
        for name in ("NODELIST.003", "NODELIST.362", "Z2DAILY.067", "NODELIST.122"):
            shutil.copyfile(os.path.join(world, name), os.path.join(folder, name))
        os.environ["ZELKA_PROGRAM_DIR"] = folder
        old = ["/1./NODELIST.003", "/2./NODELIST.362", "/Z1", "/B", "/D", "/Fp.res"]
        variants = [("plain", pin + [zelka] + old),
                    ("/E", pin + [zelka] + old + ["/E"]),
                    ("/J", pin + [zelka] + old + ["/Jp.json"]),
                    ("/W", pin + [zelka] + old + ["/Wp.html"]),
                    ("diff", pin + ["/bin/sh", "-c", "diff NODELIST.362 NODELIST.003 >/dev/null; true"])]
        # The copies are of one time: the dates the editions state decide,
        # and no question is asked.
        found = medians(variants, folder)
        print("1996/97, zone 1: plain %.1f ms" % (found["plain"] * 1000))
        for name in ("/E", "/J", "/W"):
            print("  %s %.2f x the plain run" % (name, found[name] / found["plain"]))
        print("  plain %.2f x GNU diff" % (found["plain"] / found["diff"]))
        new = ["/1./Z2DAILY.067", "/2./NODELIST.122", "/Z2", "/B", "/E", "/Fq.res"]
        found = medians([("/E", pin + [zelka] + new), ("/E /W", pin + [zelka] + new + ["/Wq.html"])], folder)
        with open(os.path.join(folder, "q.html"), encoding="utf-8") as f:
            page = f.read()
        rows = page.count("<tr") - page.count("<thead>")
        size = len(page.encode("utf-8"))
        print("2014/2025, zone 2 with /E: %.1f ms; /W %.2f x; page %d bytes, %d rows, %.0f bytes a row"
              % (found["/E"] * 1000, found["/E /W"] / found["/E"], size, rows, size / rows))


if __name__ == "__main__":
    main()
