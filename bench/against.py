#!/usr/bin/env python3
"""Times a build of ZELKA side by side with another, in the same rounds.

    against.py OLD-ZELKA NEW-ZELKA [NODES ...]

For each size (default 200000 and 1000000 node lines) it writes a pair of
editions with make_nodelists.py, then runs, 25 interleaved rounds of one run
each: both builds over the whole first zone with /B /D (wall time and peak
memory), both pinned to one processor (processor time, user plus system),
diff of the two files, and both builds' `--version` (start-up). It prints
the medians and the figures a change of the house is held to: the new zone
run against diff, the pinned processor times against each other, peak
memory over the two editions' bytes, and the growth from the first size to
the last.
"""
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from bench import timed  # noqa: E402
ROUNDS = 25


def measure(old, new, nodes, folder):
    subprocess.run([sys.executable, os.path.join(HERE, "make_nodelists.py"), str(nodes), folder], check=True)
    env = dict(os.environ, ZELKA_PROGRAM_DIR=folder)
    size = sum(os.path.getsize(os.path.join(folder, n)) for n in ("NEWER.NL", "OLDER.NL"))
    with open(os.path.join(folder, "NEWER.NL"), "rb") as f:
        lines = f.read().count(b"\n")
    with open(os.path.join(folder, "OLDER.NL"), "rb") as f:
        lines += f.read().count(b"\n")
    zone = ["/1NEWER.NL", "/2OLDER.NL", "/Z1", "/B", "/D"]
    variants = {
        "old": [old] + zone,
        "new": [new] + zone,
        "old pinned": ["/usr/bin/taskset", "-c", "0", old] + zone,
        "new pinned": ["/usr/bin/taskset", "-c", "0", new] + zone,
        "diff": ["/bin/sh", "-c", "diff NEWER.NL OLDER.NL >/dev/null; true"],
        "old start": [old, "--version"],
        "new start": [new, "--version"],
    }
    walls = {name: [] for name in variants}
    cpus = {name: [] for name in variants}
    peaks = {name: 0 for name in variants}
    for _ in range(ROUNDS):
        for name, command in variants.items():
            wall, rss, cpu = timed(command, folder, env)
            walls[name].append(wall)
            cpus[name].append(cpu)
            peaks[name] = max(peaks[name], rss)
    wall = {name: statistics.median(t) for name, t in walls.items()}
    cpu = {name: statistics.median(t) for name, t in cpus.items()}
    print("%d node lines (%d lines in both, %.1f MB the pair)" % (nodes, lines, size / 1e6))
    for build in ("old", "new"):
        print("  %s zone /B /D   %.3f s   pinned: processor %.3f s   peak %.1f MB (%+.1f MB over the pair)"
              % (build, wall[build], cpu[build + " pinned"], peaks[build] / 1024,
                 (peaks[build] * 1024 - size) / 2**20))
    print("  diff              %.3f s   new/diff %.2f   old/diff %.2f" % (wall["diff"], wall["new"] / wall["diff"],
                                                                        wall["old"] / wall["diff"]))
    print("  pinned processor time: new/old %.2f" % (cpu["new pinned"] / cpu["old pinned"]))
    print("  start-up (--version): old %.4f s   new %.4f s" % (wall["old start"], wall["new start"]))
    print("  new peak over the pair: %.1f bytes a line" % ((peaks["new"] * 1024 - size) / lines))
    return wall["new"], wall["old"]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sizes = [int(n) for n in sys.argv[3:]] or [200_000, 1_000_000]
    print("machine: %d cores" % os.cpu_count())
    results = []
    with tempfile.TemporaryDirectory(prefix="zelka-against-") as top:
        for nodes in sizes:
            results.append(measure(old, new, nodes, os.path.join(top, str(nodes))))
    if len(results) >= 2:
        print("growth from %d to %d node lines: new x%.2f, old x%.2f"
              % (sizes[0], sizes[-1], results[-1][0] / results[0][0], results[-1][1] / results[0][1]))


if __name__ == "__main__":
    main()
