#!/usr/bin/env python3
"""Times ZELKA on synthetic editions against diff and the I/O floor.

    bench.py ZELKA [NODES ...]

For each size (default 200000 and 1000000 node lines) it writes a pair of
editions with make_nodelists.py, then runs, in rounds of one run each:
ZELKA over the whole first zone with /B /D, ZELKA over one net, diff of the
two files, and wc -l of both (reading every byte once). It prints the
median times, the ratios, ZELKA's peak resident memory, and the same zone
run with the console on a pseudo-terminal, 80 and 30 columns wide; the
pair packed as ZIP archives against the bare run plus `unzip -p` of both;
the pair with a CRC stated in both first lines; the newer edition given
as the nodediff from the older; the zone run writing the JSON as well; and
the zone run with the explained report (/E), with /J, with both and with
the web page (/W), also
on the two world lists of ../shared/nodelists/world where they are.
"""
import fcntl
import os
import shutil
import statistics
import struct
import termios
import zipfile
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RUNS = 15


def take_option(args, name):
    """The value after `name` in args, both taken out of them; None where
    it is not given."""
    if name not in args:
        return None
    at = args.index(name)
    value = args[at + 1]
    del args[at:at + 2]
    return os.path.abspath(value)


def timed(command, cwd, env=None, stderr=None, terminal=False, columns=80):
    """Wall time, peak resident kilobytes and processor time (user plus
    system) of one run. Every variant is
    started the same way, so that only where its console goes differs: a
    file (or nothing), or a pseudo-terminal read as it is written."""
    null = os.open(os.devnull, os.O_RDWR)
    master = None
    if terminal:
        master, console = os.openpty()
        fcntl.ioctl(console, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    else:
        console = stderr.fileno() if stderr else null
    actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, console, 2)]
    here = os.getcwd()
    start = time.perf_counter()
    os.chdir(cwd)
    try:
        pid = os.posix_spawn(command[0], command, env or os.environ, file_actions=actions)
    finally:
        os.chdir(here)
    if terminal:
        os.close(console)
        while True:
            try:
                if not os.read(master, 65536):
                    break
            except OSError:
                break
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(null)
    if master is not None:
        os.close(master)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % " ".join(command))
    return elapsed, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def run_any(command, cwd, env=None):
    """Wall time and peak resident kilobytes of one run, whatever its exit
    code (a file that is no edition, a source of none, ends the run)."""
    null = os.open(os.devnull, os.O_RDWR)
    actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
    here = os.getcwd()
    os.chdir(cwd)
    start = time.perf_counter()
    try:
        pid = os.posix_spawn(command[0], command, env or os.environ, file_actions=actions)
    finally:
        os.chdir(here)
    _, _, usage = os.wait4(pid, 0)
    os.close(null)
    return time.perf_counter() - start, usage.ru_maxrss


def medians_of(variants):
    """Runs every variant once per round, RUNS rounds, so that a machine
    whose speed drifts weighs on all of them alike; the median time and the
    peak resident kilobytes of each."""
    times = [[] for _ in variants]
    peaks = [0 for _ in variants]
    for _ in range(RUNS):
        for k, variant in enumerate(variants):
            elapsed, rss, _ = timed(**variant)
            times[k].append(elapsed)
            peaks[k] = max(peaks[k], rss)
    return [(statistics.median(t), p) for t, p in zip(times, peaks)]


def measure(zelka, nodes, folder):
    subprocess.run([sys.executable, os.path.join(HERE, "make_nodelists.py"), str(nodes), folder], check=True)
    env = dict(os.environ, ZELKA_PROGRAM_DIR=folder)
    size = sum(os.path.getsize(os.path.join(folder, n)) for n in ("NEWER.NL", "OLDER.NL"))
    with open(os.path.join(folder, "NEWER.NL"), "rb") as f:
        lines = f.read().count(b"\n")
    zone_command = [zelka, "/1NEWER.NL", "/2OLDER.NL", "/Z1", "/B", "/D"]
    net_command = [zelka, "/1NEWER.NL", "/2OLDER.NL", "/N100010", "/B", "/D"]
    # The pair with a CRC stated in each first line, and the nodediff that
    # turns the older into the newer; made in a process of its own, since a
    # child started from this one inherits its peak memory.
    subprocess.run([sys.executable, os.path.join(HERE, "make_variants.py"), folder], check=True)
    crc_command = [zelka, "/1NEWERC.NL", "/2OLDERC.NL", "/Z1", "/B", "/D", "/FCRC.RES"]
    json_command = [zelka, "/1NEWER.NL", "/2OLDER.NL", "/Z1", "/B", "/D", "/FJSON.RES", "/JZONE.JSON"]
    diff_command = [zelka, "/1NODEDIFF.NL", "/2OLDERC.NL", "/Z1", "/B", "/D", "/FDIFF.RES"]

    # The pair as networks publish it: each edition in a ZIP archive.
    for name in ("NEWER", "OLDER"):
        with zipfile.ZipFile(os.path.join(folder, name + ".ZIP"), "w", zipfile.ZIP_DEFLATED) as archive:
            archive.write(os.path.join(folder, name + ".NL"), name + ".NL")
    zip_command = [zelka, "/1NEWER.ZIP", "/2OLDER.ZIP", "/Z1", "/B", "/D", "/FZIP.RES"]
    unzip_command = ["/bin/sh", "-c", "unzip -p NEWER.ZIP >/dev/null && unzip -p OLDER.ZIP >/dev/null"]
    with open(os.path.join(folder, "console.log"), "w") as log:
        (zone, zone_rss), (net, _), (to_file, _), (on_terminal, _), (narrow, _), (diff, _), (wc, _) = medians_of([
            dict(command=zone_command, cwd=folder, env=env),
            dict(command=net_command, cwd=folder, env=env),
            dict(command=zone_command, cwd=folder, env=env, stderr=log),
            dict(command=zone_command, cwd=folder, env=env, terminal=True),
            dict(command=zone_command, cwd=folder, env=env, terminal=True, columns=30),
            dict(command=["/bin/sh", "-c", "diff NEWER.NL OLDER.NL >/dev/null; true"], cwd=folder),
            dict(command=["/usr/bin/wc", "-l", "NEWER.NL", "OLDER.NL"], cwd=folder),
        ])
        (zipped, zipped_rss), (unzip, _), (with_crc, _), (from_diff, _), (with_json, json_rss), (bare, bare_rss) = \
            medians_of([
                dict(command=zip_command, cwd=folder, env=env),
                dict(command=unzip_command, cwd=folder),
                dict(command=crc_command, cwd=folder, env=env),
                dict(command=diff_command, cwd=folder, env=env),
                dict(command=json_command, cwd=folder, env=env),
                dict(command=zone_command, cwd=folder, env=env),
            ])
    json_size = os.path.getsize(os.path.join(folder, "ZONE.JSON"))
    explained = explained_costs(zone_command, folder, env)
    print("%d node lines (%d lines, %.1f MB the pair)" % (nodes, lines, size / 1e6))
    print("  zelka zone /B /D   %8.3f s   peak %6.1f MB" % (zone, zone_rss / 1024))
    print("  zelka one net      %8.3f s" % net)
    print("  diff               %8.3f s   zelka/diff  %.2f" % (diff, zone / diff))
    print("  wc -l              %8.3f s   zelka/wc    %.2f" % (wc, zone / wc))
    print("  zelka zone, ZIPs   %8.3f s   peak %6.1f MB   bare + unzip -p of both %.3f s, peak allowed %.1f MB"
          % (zipped, zipped_rss / 1024, zone + unzip, zone_rss / 1024 + size / 2**20 + 16))
    print("  zelka zone, /J     %8.3f s   (%+.0f%% over the same round's bare run)   peak %6.1f MB, +%.1f MB for %.1f MB of JSON"
          % (with_json, 100 * (with_json - bare) / bare, json_rss / 1024, (json_rss - bare_rss) / 1024, json_size / 2**20))
    print("  zelka zone, CRCs   %8.3f s   (%+.0f%% over the bare pair)" % (with_crc, 100 * (with_crc - zone) / zone))
    print("  zelka zone, diff   %8.3f s   (x%.2f the bare pair)" % (from_diff, from_diff / zone))
    print("  console to a file  %8.3f s   on a terminal %.3f s (%+.0f%%), 30 columns wide %.3f s (%+.0f%%)"
          % (to_file, on_terminal, 100 * (on_terminal - to_file) / to_file, narrow,
             100 * (narrow - to_file) / to_file))
    print_explained(explained)
    return zone, zone_rss, lines


def explained_costs(command, folder, env):
    """The run, with /E, with /J, with both, and with /W, in the same rounds."""
    variants = [command + ["/FE.RES"], command + ["/FE.RES", "/E"], command + ["/FE.RES", "/JE.JSON"],
                command + ["/FE.RES", "/E", "/JE.JSON"], command + ["/FE.RES", "/WE.HTML"]]
    return [time for time, _ in medians_of([dict(command=v, cwd=folder, env=env) for v in variants])]


def print_explained(costs):
    bare, explained, json, both, page = costs
    print("  zelka zone, /E     %8.3f s   x%.2f the same round's bare run; /J %.3f s (x%.2f); /E /J %.3f s (x%.2f /J)"
          % (explained, explained / bare, json, json / bare, both, both / json))
    print("  zelka zone, /W     %8.3f s   x%.2f the same round's bare run" % (page, page / bare))


def measure_world(zelka):
    """The two FidoNet world lists of ../shared, zone 2, where they are."""
    world = os.path.join(HERE, "..", "..", "shared", "nodelists", "world")
    if not os.path.isdir(world):
        return
    with tempfile.TemporaryDirectory(prefix="zelka-world-") as folder:
        for name, stamp in (("NODELIST.122", 1398988800), ("Z2DAILY.067", 1741392000)):
            shutil.copy(os.path.join(world, name), folder)
            os.utime(os.path.join(folder, name), (stamp, stamp))
        env = dict(os.environ, ZELKA_PROGRAM_DIR=folder)
        command = [zelka, "/1Z2DAILY.067", "/2NODELIST.122", "/Z2", "/B", "/D"]
        print("world pair (FidoNet 2014 and a 2025 daily), zone 2")
        print_explained(explained_costs(command, folder, env))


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
    measure_world(zelka)
    if len(results) >= 2:
        (t0, m0, l0), (t1, m1, l1) = results[0], results[-1]
        print("growth: time x%.2f for x%.1f lines; memory %.1f bytes per added line (both editions)"
              % (t1 / t0, l1 / l0, (m1 - m0) * 1024 / (2 * (l1 - l0))))


if __name__ == "__main__":
    main()
