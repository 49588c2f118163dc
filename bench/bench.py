#!/usr/bin/env python3
"""Times ZELKA on synthetic editions against diff and the I/O floor.

    bench.py ZELKA [NODES ...]

For each size (default 200000 and 1000000 node lines) it writes a pair of
editions with make_nodelists.py, then runs, several times each: ZELKA over
the whole first zone with /B /D, ZELKA over one net, diff of the two files,
and wc -l of both (reading every byte once). It prints the median times,
the ratios, ZELKA's peak resident memory, and the same zone run with the
console on a pseudo-terminal.
"""
import os
import pty
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RUNS = 7


def timed(command, cwd, env=None, stderr=subprocess.DEVNULL, terminal=False):
    """Wall time and peak resident kilobytes of one run."""
    start = time.perf_counter()
    if terminal:
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(cwd)
            os.execve(command[0], command, env or os.environ)
        while True:
            try:
                if not os.read(fd, 65536):
                    break
            except OSError:
                break
        _, status, usage = os.wait4(pid, 0)
        os.close(fd)
    else:
        process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr)
        _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % " ".join(command))
    return elapsed, usage.ru_maxrss


def median_of(command, cwd, env=None, stderr=subprocess.DEVNULL, terminal=False):
    runs = [timed(command, cwd, env, stderr, terminal) for _ in range(RUNS)]
    return statistics.median(r[0] for r in runs), max(r[1] for r in runs)


def measure(zelka, nodes, folder):
    subprocess.run([sys.executable, os.path.join(HERE, "make_nodelists.py"), str(nodes), folder], check=True)
    env = dict(os.environ, ZELKA_PROGRAM_DIR=folder)
    size = sum(os.path.getsize(os.path.join(folder, n)) for n in ("NEWER.NL", "OLDER.NL"))
    with open(os.path.join(folder, "NEWER.NL"), "rb") as f:
        lines = f.read().count(b"\n")
    zone_command = [zelka, "/1NEWER.NL", "/2OLDER.NL", "/Z1", "/B", "/D"]
    net_command = [zelka, "/1NEWER.NL", "/2OLDER.NL", "/N100010", "/B", "/D"]
    with open(os.devnull, "w") as sink:
        zone, zone_rss = median_of(zone_command, folder, env)
        net, _ = median_of(net_command, folder, env)
        log = open(os.path.join(folder, "console.log"), "w")
        to_file, _ = median_of(zone_command, folder, env, stderr=log)
        log.close()
        on_terminal, _ = median_of(zone_command, folder, env, terminal=True)
        diff, _ = median_of(["/bin/sh", "-c", "diff NEWER.NL OLDER.NL >/dev/null; true"], folder)
        wc, _ = median_of(["/usr/bin/wc", "-l", "NEWER.NL", "OLDER.NL"], folder)
    print("%d node lines (%d lines, %.1f MB the pair)" % (nodes, lines, size / 1e6))
    print("  zelka zone /B /D   %8.3f s   peak %6.1f MB" % (zone, zone_rss / 1024))
    print("  zelka one net      %8.3f s" % net)
    print("  diff               %8.3f s   zelka/diff  %.2f" % (diff, zone / diff))
    print("  wc -l              %8.3f s   zelka/wc    %.2f" % (wc, zone / wc))
    print("  console to a file  %8.3f s   on a terminal %.3f s (%+.0f%%)"
          % (to_file, on_terminal, 100 * (on_terminal - to_file) / to_file))
    return zone, zone_rss, lines


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    zelka = os.path.abspath(sys.argv[1])
    sizes = [int(n) for n in sys.argv[2:]] or [200_000, 1_000_000]
    print("machine: %d cores" % os.cpu_count())
    results = []
    with tempfile.TemporaryDirectory(prefix="zelka-bench-") as top:
        for nodes in sizes:
            folder = os.path.join(top, str(nodes))
            results.append(measure(zelka, nodes, folder))
    if len(results) >= 2:
        (t0, m0, l0), (t1, m1, l1) = results[0], results[-1]
        print("growth: time x%.2f for x%.1f lines; memory %.1f bytes per added line (both editions)"
              % (t1 / t0, l1 / l0, (m1 - m0) * 1024 / (2 * (l1 - l0))))


if __name__ == "__main__":
    main()
