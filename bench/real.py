#!/usr/bin/env python3
"""Times ZELKA on the real world lists beside the project, each output
against the plain run.

    real.py ZELKA [NODELISTS-FOLDER] [--against OTHER-ZELKA]

The 1996/97 pair (NODELIST.003 newer, NODELIST.362 older, zone 1, /B /D):
the plain run, /E, /J and /W, GNU diff of the two files, and the read
floor: read_floor.c, built here with the C compiler, which only reads both
files into fresh buffers and exits (no comparison can take less). With
--against, the same four runs of another build (an older one) in the same
rounds, and each run's ratio to its own. The 2014/2025
pair (Z2DAILY.067 newer, NODELIST.122 older, zone 2, /B /E): the run, and
the same with /W, whose page is also measured in bytes per table row.
The nodediff (/M): the weekly pair NODELIST.362 -> NODELIST.003 against
the same comparison without it (bound 2.5 x), 18 years apart
(NODELIST.003 -> NODELIST.122, bound 1 s) and a made pair of 35,000 lines
shuffled (bound 1 s), and the nodediff's size against MakeNL's
NODEDIFF.003 beside the editions.
Every variant runs once a round, 25 rounds in turn, pinned to one processor
where taskset is at hand; the medians and their ratios are printed.
"""
import random
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from bench import take_option, timed  # noqa: E402
ROUNDS = 25


def medians(variants, folder):
    times = {name: [] for name, _ in variants}
    for _ in range(ROUNDS):
        for name, command in variants:
            times[name].append(timed(command, folder)[0])
    return {name: statistics.median(t) for name, t in times.items()}


def nodediff_runs(zelka, pin, folder, world):
    weekly = ["/1./NODELIST.003", "/2./NODELIST.362", "/Z2", "/B", "/F/dev/null"]
    apart = ["/1./NODELIST.122", "/2./NODELIST.003", "/Z2", "/B", "/F/dev/null", "/Mapart.nd"]
    random.seed(1)
    lines = [",%d,Sys_%d,Town,Op_%d,1-1-%d,300,CM" % (k, k, k, k) for k in range(1, 35000)]
    with open(os.path.join(folder, "SHUF.OLD"), "w") as f:
        f.write("\r\n".join([";A Shuffled -- Day number 001", "Zone,2,Z,S,O,-Unpublished-,300,CM"] + lines) + "\r\n")
    random.shuffle(lines)
    with open(os.path.join(folder, "SHUF.NEW"), "w") as f:
        f.write("\r\n".join([";A Shuffled -- Day number 008", "Zone,2,Z,S,O,-Unpublished-,300,CM"] + lines) + "\r\n")
    shuffled = ["/1./SHUF.NEW", "/2./SHUF.OLD", "/Z2", "/B", "/F/dev/null", "/Mshuf.nd"]
    found = medians([("weekly", pin + [zelka] + weekly), ("weekly /M", pin + [zelka] + weekly + ["/Mweekly.nd"]),
                     ("apart /M", pin + [zelka] + apart), ("shuffled /M", pin + [zelka] + shuffled)], folder)
    made = os.path.getsize(os.path.join(folder, "weekly.nd"))
    theirs = os.path.getsize(os.path.join(world, "NODEDIFF.003"))
    print("nodediff of the weekly pair: %.1f ms, %.2f x the comparison without /M (bound 2.5 x); %d bytes, %.2f x "
          "MakeNL's NODEDIFF.003" % (found["weekly /M"] * 1000, found["weekly /M"] / found["weekly"], made,
                                     made / theirs))
    print("  18 years apart: %.3f s; 35,000 lines shuffled: %.3f s (bound 1 s each)"
          % (found["apart /M"], found["shuffled /M"]))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    args = sys.argv[1:]
    other = take_option(args, "--against")
    zelka = os.path.abspath(args[0])
    shared = args[1] if len(args) > 1 else os.path.join(HERE, "..", "..", "shared", "nodelists")
    world = os.path.join(shared, "world")
    taskset = shutil.which("taskset")
    pin = [taskset, "-c", "1"] if taskset else []
    with tempfile.TemporaryDirectory() as folder:
        for name in ("NODELIST.003", "NODELIST.362", "Z2DAILY.067", "NODELIST.122"):
            shutil.copyfile(os.path.join(world, name), os.path.join(folder, name))
        os.environ["ZELKA_PROGRAM_DIR"] = folder
        floor = os.path.join(folder, "read_floor")
        subprocess.run(["cc", "-O2", "-o", floor, os.path.join(HERE, "read_floor.c")], check=True)
        old = ["/1./NODELIST.003", "/2./NODELIST.362", "/Z1", "/B", "/D", "/Fp.res"]
        runs = [("plain", []), ("/E", ["/E"]), ("/J", ["/Jp.json"]), ("/W", ["/Wp.html"])]
        variants = [(name, pin + [zelka] + old + extra) for name, extra in runs]
        if other:
            variants += [("other " + name, pin + [other] + old + extra) for name, extra in runs]
        variants += [("diff", pin + ["/bin/sh", "-c", "diff NODELIST.362 NODELIST.003 >/dev/null; true"]),
                     ("floor", pin + [floor, "NODELIST.003", "NODELIST.362"])]
        # The copies are of one time: the dates the editions state decide,
        # and no question is asked.
        found = medians(variants, folder)
        print("1996/97, zone 1: plain %.1f ms" % (found["plain"] * 1000))
        for name in ("/E", "/J", "/W"):
            print("  %s %.2f x the plain run" % (name, found[name] / found["plain"]))
        print("  plain %.2f x GNU diff" % (found["plain"] / found["diff"]))
        print("  plain %.2f x the read floor (%.1f ms)" % (found["plain"] / found["floor"], found["floor"] * 1000))
        if other:
            for name, _ in runs:
                print("  %s %.2f x the other build's" % (name, found[name] / found["other " + name]))
        nodediff_runs(zelka, pin, folder, world)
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
