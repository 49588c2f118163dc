#!/usr/bin/env python3
"""Times ZELKA's history (/T) on a real repository and on a made series.

    history.py ZELKA [NODELISTS-FOLDER] [EDITIONS]

The real one: fsxNet's git history beside the project (cloned with git),
/T /Z21 with the report, the JSON and the page, median of 5.

The made one: a series of EDITIONS weekly editions (1000 unless given),
each a world list of about 3 MB (NODELIST.003 beside the project) with 1 %
of its node lines changed, added or removed from the week before, each
stating its date and CRC, in a folder of bare files. /T /Z1 on the whole
series and on its first half (linear: the ratio is near 2), against
ZELKA on each of its consecutive pairs (/Z1 /B, the default report), one
process after the other. Peak memory of /T against the two editions'
bytes. The series takes about 3 GB of disk, in a temporary folder.
"""
import binascii
import datetime
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from bench import timed  # noqa: E402


def edition_text(day, number, lines):
    body = "".join(line + "\r\n" for line in lines).encode("latin-1")
    head = ";A Series Nodelist for %s -- Day number %03d : %05d" % (
        day.strftime("%A, %B %d, %Y").replace(" 0", " "), number, binascii.crc_hqx(body, 0))
    return head.encode("latin-1") + b"\r\n" + body + b"\x1a"


def make_series(base, count, folder):
    """The weeks: each changes the flags of 0.5 % of the node lines, removes
    0.25 % and adds as many under the same hosts."""
    rng = random.Random(2027)
    with open(base, "rb") as f:
        lines = [line for line in f.read().decode("latin-1").replace("\r", "").split("\n")
                 if line and not line.startswith(";") and line != "\x1a"]
    day = datetime.date(2000, 1, 7)
    next_node = 30000
    for week in range(count):
        if week:
            nodes = [k for k, line in enumerate(lines) if line.split(",", 1)[0] in ("", "Hub", "Pvt", "Hold", "Down")]
            for k in rng.sample(nodes, len(nodes) // 200):
                lines[k] = lines[k] + ",W%d" % week if len(lines[k]) < 200 else lines[k][:100]
            removed = set(rng.sample(nodes, len(nodes) // 400))
            added = {k: ",%d,Series_BBS_%d,Town,New_Sysop,-Unpublished-,300,CM" % (next_node + i, week)
                     for i, k in enumerate(rng.sample(nodes, len(nodes) // 400))}
            next_node += len(added)
            kept = []
            for k, line in enumerate(lines):
                if k not in removed:
                    kept.append(line)
                if k in added:
                    kept.append(added[k])
            lines = kept
        with open(os.path.join(folder, "SERIES.%04d" % week), "wb") as f:
            f.write(edition_text(day, day.timetuple().tm_yday, lines))
        day += datetime.timedelta(days=7)


def run(command, cwd):
    seconds, peak, _ = timed(command, cwd)[:3]
    return seconds, peak


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    zelka = os.path.abspath(sys.argv[1])
    shared = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "shared", "nodelists")
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    work = tempfile.mkdtemp(prefix="zelka-history-")
    try:
        clone = os.path.join(work, "fsxnet")
        subprocess.run(["git", "clone", "-q", os.path.join(shared, "history", "fsxnet-nodelist.bundle"), clone],
                       check=True)
        command = [zelka, "/T" + clone, "/Z21", "/F" + os.path.join(work, "h.res"), "/J" + os.path.join(work, "h.json"),
                   "/W" + os.path.join(work, "h.html")]
        times = [run(command, work)[0] for _ in range(5)]
        print("fsxNet history, /T with the report, JSON and page: %.3f s (median of 5)" % statistics.median(times))

        series = os.path.join(work, "series")
        half = os.path.join(work, "half")
        two = os.path.join(work, "two")
        os.mkdir(series)
        os.mkdir(half)
        os.mkdir(two)
        make_series(os.path.join(shared, "world", "NODELIST.003"), count, series)
        names = sorted(os.listdir(series))
        for name in names[:count // 2]:
            os.link(os.path.join(series, name), os.path.join(half, name))
        for name in names[:2]:
            os.link(os.path.join(series, name), os.path.join(two, name))
        sizes = [os.path.getsize(os.path.join(series, name)) for name in names]
        whole, peak = run([zelka, "/T" + series, "/Z1", "/F" + os.path.join(work, "s.res")], work)
        halved, _ = run([zelka, "/T" + half, "/Z1", "/F" + os.path.join(work, "s.res")], work)
        _, base = run([zelka, "/T" + two, "/Z1", "/F" + os.path.join(work, "t.res")], work)
        pairs = 0.0
        for older, newer in zip(names, names[1:]):
            pairs += run([zelka, "/1" + os.path.join(series, newer), "/2" + os.path.join(series, older), "/Z1", "/B",
                          "/F" + os.path.join(work, "p.res")], work)[0]
        print("series of %d editions, %.1f MB each on average" % (count, statistics.mean(sizes) / 1e6))
        print("  /T on all: %.2f s; on the first half: %.2f s (ratio %.2f)" % (whole, halved, whole / halved))
        print("  each consecutive pair, one run after another: %.2f s; /T against them: %.2f x" %
              (pairs, whole / pairs))
        both = 2 * max(sizes) / 1e6
        print("  peak memory of /T: %.1f MB; on two editions alone %.1f MB (their bytes %.1f MB), so the records "
              "of the other %d take about %.1f MB" % (peak / 1024, base / 1024, both, count - 2, (peak - base) / 1024))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
