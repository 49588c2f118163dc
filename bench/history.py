#!/usr/bin/env python3
"""Times ZELKA's history (/T) on a real repository and on a made series.

    history.py ZELKA [NODELISTS-FOLDER] [EDITIONS] [--against OTHER-ZELKA]
    history.py ZELKA --hostile
    history.py ZELKA --git-walk
    history.py ZELKA --growth [NODELISTS-FOLDER] [--cores 2] [--against OTHER-ZELKA]

The real one: fsxNet's git history beside the project (cloned with git),
/T /Z21 with the report, the JSON and the page, median of 5.

The made one: a series of EDITIONS weekly editions (1000 unless given),
each a world list of about 3 MB (NODELIST.003 beside the project) with 1 %
of its node lines changed, added or removed from the week before, each
stating its date and CRC, in a folder of bare files. /T /Z1 on the whole
series and on its first half (linear: the ratio is near 2), against
ZELKA on each of its consecutive pairs (/Z1 /B, the default report), one
process after the other. Peak memory of /T against the two editions'
bytes. With --against, /T of another build (an older one) on the whole
series, the two in turn three times, and the ratio of their medians. The
series takes about 3 GB of disk, in a temporary folder. Both histories are
timed with /Q as well, the database's size beside them.

--hostile: sources made to hurt, each at growing sizes, with the time and
the peak memory of /T /Z1 (the report alone): a repository holding one
loose blob of 1 and 2 GB of zeros (refused by its size, before it is read:
time and memory stay flat); 6 and 12 sparse files of 250 MB with no line
feed; 2,000 to 16,000 tiny editions, each of its own day and its own net
(and the size of the JSON); chains of 250 to 1,000 nodediffs of 50-line
editions whose file times run against the chain, and of 1,000 to 4,000
whose stated dates run against it. Each doubling must stay within 2.5 x
the time.

--growth: the made series at 200, 400 and 1,600 editions, pinned to one
processor (and, with --cores 2, to two), each the median of five runs (three
at 1,600): /T with the report alone and with the JSON, the page and the
database together; the time an edition at each length (an edition's cost
should not grow with the history's length: 400 within 2.1 x 200, 1,600
within 8.5 x), the outputs against none, the peak memory an edition, and
with --against the other build's plain /T in the same rounds.

--git-walk: repositories whose every commit adds one tiny edition, of
1,750 to 14,000 commits: in one folder that keeps every edition (as
network repositories do), /T /Z1 against `git log --raw --no-renames
--all` on the same repository (within 2 x), and in a folder per year (as
fsxNet keeps them), linear. Also part of --hostile.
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
from bench import run_any, take_option, timed  # noqa: E402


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


def tiny_text(day, net):
    body = ("Zone,1,Z,S,O,-Unpublished-,300,CM\r\nHost,%d,N,S,O,-Unpublished-,300,CM\r\n,1,A,B,C,1-2-3,300\r\n"
            % net).encode("latin-1")
    head = ";A Tiny Nodelist for %s -- Day number %03d : %05d" % (
        day.strftime("%A, %B %d, %Y").replace(" 0", " "), day.timetuple().tm_yday, binascii.crc_hqx(body, 0))
    return head.encode("latin-1") + b"\r\n" + body + b"\x1a"


def chain_text(day, lines):
    return edition_text(day, day.timetuple().tm_yday, lines)


def nodediff(older, newer):
    """The older edition's first line, then copy, delete and add commands:
    editions of one length that differ in their first and one other line."""
    a = older.rstrip(b"\x1a").split(b"\r\n")[:-1]
    b = newer.rstrip(b"\x1a").split(b"\r\n")[:-1]
    out = [a[0], b"D1", b"A1", b[0]]
    k = 1
    while k < len(a):
        if a[k] == b[k]:
            run = k
            while run < len(a) and a[run] == b[run]:
                run += 1
            out.append(b"C%d" % (run - k))
            k = run
        else:
            out += [b"D1", b"A1", b[k]]
            k += 1
    return b"\r\n".join(out) + b"\r\n\x1a"


def write_chain(folder, count, backwards_dates):
    """A 50-line edition and `count` nodediffs, each changing one line of
    the one before; the file times run against the chain, and where asked
    the stated dates do too."""
    lines = ["Zone,1,Z,S,O,-Unpublished-,300,CM"] + [",%d,Node_%d,Town,Sysop,1-1-%d,300" % (k, k, k)
                                                  for k in range(1, 50)]
    day = datetime.date(2026, 1, 2)
    step = datetime.timedelta(days=-1 if backwards_dates else 1)
    if not backwards_dates:
        day -= datetime.timedelta(days=count)
    text = chain_text(day, lines)
    with open(os.path.join(folder, "BASE.NL"), "wb") as f:
        f.write(text)
    for k in range(1, count + 1):
        lines[1 + k % 49] += ",W"
        day += step
        newer = chain_text(day, lines)
        path = os.path.join(folder, "NODEDIFF.%05d" % k)
        with open(path, "wb") as f:
            f.write(nodediff(text, newer))
        os.utime(path, (2_000_000_000 - k * 600, 2_000_000_000 - k * 600))
        text = newer


def hostile_sources(zelka):
    def doubling(what, figures):
        for (small, fast, _), (large, slow, _) in zip(figures, figures[1:]):
            print("  %s: %s against %s, %.2f x the time for %.0f x the input" % (what, large, small, slow / fast,
                                                                                 large / small))

    def history(folder, work):
        return run_any([zelka, "/T" + folder, "/Z1", "/F" + os.path.join(work, "h.res"),
                        "/J" + os.path.join(work, "h.json")], work)

    work = tempfile.mkdtemp(prefix="zelka-hostile-history-")
    try:
        figures = []
        for gigabytes in (1, 2):
            repository = os.path.join(work, "blob%d" % gigabytes)
            subprocess.run(["git", "init", "-q", repository], check=True)
            zeros = os.path.join(work, "zeros")
            with open(zeros, "wb") as f:
                f.truncate(gigabytes << 30)
            blob = subprocess.run(["git", "-C", repository, "hash-object", "-w", zeros], check=True,
                                  capture_output=True, text=True).stdout.strip()
            os.remove(zeros)
            tree = subprocess.run(["git", "-C", repository, "mktree"], input="100644 blob %s\tZEROS\n" % blob,
                                  check=True, capture_output=True, text=True).stdout.strip()
            commit = subprocess.run(["git", "-C", repository, "-c", "user.name=Z", "-c", "user.email=z@z.invalid",
                                     "commit-tree", tree, "-m", "zeros"], check=True, capture_output=True,
                                    text=True).stdout.strip()
            subprocess.run(["git", "-C", repository, "update-ref", "refs/heads/master", commit], check=True)
            seconds, peak = history(repository, work)
            figures.append((gigabytes, seconds, peak))
            print("a loose blob of %d GB of zeros: %.3f s, peak %.0f MB" % (gigabytes, seconds, peak / 1024))
            shutil.rmtree(repository)
        figures = []
        for count in (6, 12):
            folder = os.path.join(work, "sparse%d" % count)
            os.mkdir(folder)
            for k in range(count):
                with open(os.path.join(folder, "big%d.bin" % k), "wb") as f:
                    f.write(b"X%d" % k)
                    f.truncate(250 << 20)
            seconds, peak = history(folder, work)
            figures.append((count, seconds, peak))
            print("%2d sparse files of 250 MB: %.2f s, peak %.0f MB (one of them and 40 MB: 290 MB)"
                  % (count, seconds, peak / 1024))
            shutil.rmtree(folder)
        doubling("sparse files", figures)
        figures = []
        for count in (2000, 4000, 8000, 16000):
            folder = os.path.join(work, "tiny%d" % count)
            os.mkdir(folder)
            day = datetime.date(1984, 1, 1)
            for k in range(count):
                with open(os.path.join(folder, "T%05d.NL" % k), "wb") as f:
                    f.write(tiny_text(day, k + 1))
                day += datetime.timedelta(days=1)
            seconds, peak = history(folder, work)
            figures.append((count, seconds, peak))
            print("%5d tiny editions, each of its own day and net: %.2f s, peak %.0f MB, JSON %.1f MB"
                  % (count, seconds, peak / 1024, os.path.getsize(os.path.join(work, "h.json")) / 1e6))
            shutil.rmtree(folder)
        doubling("tiny editions", figures)
        for backwards, counts in ((False, (250, 500, 1000)), (True, (1000, 2000, 4000))):
            figures = []
            for count in counts:
                folder = os.path.join(work, "chain%d" % count)
                os.mkdir(folder)
                write_chain(folder, count, backwards)
                seconds, peak = history(folder, work)
                figures.append((count, seconds, peak))
                print("%4d nodediffs, file times%s against the chain: %.2f s, peak %.0f MB"
                      % (count, " and stated dates" if backwards else "", seconds, peak / 1024))
                shutil.rmtree(folder)
            doubling("nodediffs" + (", dates backwards" if backwards else ""), figures)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def make_repository(path, count, per_year):
    """A repository of `count` commits, each adding one tiny edition of its
    own day: all in nodelist/, or in nodelist/<year>/."""
    subprocess.run(["git", "init", "-q", path], check=True)
    day = datetime.date(1986, 1, 1)
    stream = []
    for k in range(count):
        text = tiny_text(day, k % 50 + 1)
        folder = "nodelist/%d/" % day.year if per_year else "nodelist/"
        stamp = 504_921_600 + k * 86400
        stream.append(b"blob\nmark :%d\ndata %d\n%s\n" % (2 * k + 1, len(text), text))
        stream.append(b"commit refs/heads/master\nmark :%d\ncommitter Z <z@z.invalid> %d +0000\ndata 4\nweek\n"
                      % (2 * k + 2, stamp))
        if k:
            stream.append(b"from :%d\n" % (2 * k))
        stream.append(b"M 100644 :%d %sN%05d.NL\n\n" % (2 * k + 1, folder.encode(), k))
        day += datetime.timedelta(days=1)
    subprocess.run(["git", "-C", path, "fast-import", "--quiet"], input=b"".join(stream), check=True)


def git_walk(zelka):
    work = tempfile.mkdtemp(prefix="zelka-git-walk-")
    try:
        for per_year in (False, True):
            figures = []
            for count in (1750, 3500, 7000, 14000):
                repository = os.path.join(work, "r%d" % count)
                make_repository(repository, count, per_year)
                seconds = statistics.median(
                    run_any([zelka, "/T" + repository, "/Z1", "/F" + os.path.join(work, "h.res")], work)[0]
                    for _ in range(3))
                git_seconds = statistics.median(
                    run_any(["/usr/bin/git", "-C", repository, "log", "--raw", "--no-renames", "--all"], work)[0]
                    for _ in range(3))
                figures.append((count, seconds))
                print("%5d commits, %s: /T %.2f s, git log --raw %.2f s (%.2f x)"
                      % (count, "a folder per year" if per_year else "one folder", seconds, git_seconds,
                         seconds / git_seconds))
                shutil.rmtree(repository)
            for (small, fast), (large, slow) in zip(figures, figures[1:]):
                print("  %d commits against %d: %.2f x the time" % (large, small, slow / fast))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def growth(zelka, shared, other, cores):
    taskset = shutil.which("taskset")
    pin = [taskset, "-c", "2" if cores == 1 else "2,3"] if taskset else []
    work = tempfile.mkdtemp(prefix="zelka-history-growth-")
    try:
        series = os.path.join(work, "series")
        os.mkdir(series)
        make_series(os.path.join(shared, "world", "NODELIST.003"), 1600, series)
        names = sorted(os.listdir(series))
        first = {}
        print("series at 200, 400 and 1,600 editions, pinned to %s" % (pin[-1] if pin else "no processor"))
        for count in (200, 400, 1600):
            folder = os.path.join(work, "s%d" % count)
            os.mkdir(folder)
            for name in names[:count]:
                os.link(os.path.join(series, name), os.path.join(folder, name))
            report = "/F" + os.path.join(work, "r.res")
            plain = pin + [zelka, "/T" + folder, "/Z1", report]
            outputs = plain + ["/J" + os.path.join(work, "r.json"), "/W" + os.path.join(work, "r.html"),
                               "/Q" + os.path.join(work, "r.db")]
            theirs = pin + [other, "/T" + folder, "/Z1", "/F" + os.path.join(work, "o.res")] if other else None
            times = {"plain": [], "outputs": [], "other": []}
            peaks = []
            for _ in range(5 if count < 1600 else 3):
                seconds, peak = run(plain, work)
                times["plain"].append(seconds)
                peaks.append(peak)
                times["outputs"].append(run(outputs, work)[0])
                if theirs:
                    times["other"].append(run(theirs, work)[0])
            plain_time = statistics.median(times["plain"])
            peak = statistics.median(peaks)
            first.setdefault("time", plain_time)
            first.setdefault("peak", peak)
            line = "  %4d editions: %.2f s, %.2f ms an edition (%.2f x the 200's time), outputs %.2f x" % (
                count, plain_time, 1000 * plain_time / count, plain_time / first["time"],
                statistics.median(times["outputs"]) / plain_time)
            if count > 200:
                line += ", peak %.1f MB (%.3f MB an edition past 200)" % (
                    peak / 1024, (peak - first["peak"]) / 1024 / (count - 200))
            else:
                line += ", peak %.1f MB" % (peak / 1024)
            if theirs:
                line += "; against the other build %.2f x" % (plain_time / statistics.median(times["other"]))
            print(line)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(command, cwd):
    seconds, peak, _ = timed(command, cwd)[:3]
    return seconds, peak


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    args = sys.argv[1:]
    other = take_option(args, "--against")
    zelka = os.path.abspath(args[0])
    if args[1:] == ["--hostile"]:
        hostile_sources(zelka)
        git_walk(zelka)
        return
    if args[1:] == ["--git-walk"]:
        git_walk(zelka)
        return
    if "--growth" in args:
        args.remove("--growth")
        cores = 1
        if "--cores" in args:
            at = args.index("--cores")
            cores = int(args[at + 1])
            del args[at:at + 2]
        shared = args[1] if len(args) > 1 else os.path.join(HERE, "..", "..", "shared", "nodelists")
        growth(zelka, shared, other, cores)
        return
    shared = args[1] if len(args) > 1 else os.path.join(HERE, "..", "..", "shared", "nodelists")
    count = int(args[2]) if len(args) > 2 else 1000
    work = tempfile.mkdtemp(prefix="zelka-history-")
    try:
        clone = os.path.join(work, "fsxnet")
        subprocess.run(["git", "clone", "-q", os.path.join(shared, "history", "fsxnet-nodelist.bundle"), clone],
                       check=True)
        command = [zelka, "/T" + clone, "/Z21", "/F" + os.path.join(work, "h.res"), "/J" + os.path.join(work, "h.json"),
                   "/W" + os.path.join(work, "h.html")]
        times = [run(command, work)[0] for _ in range(5)]
        print("fsxNet history, /T with the report, JSON and page: %.3f s (median of 5)" % statistics.median(times))
        database = os.path.join(work, "h.db")
        with_database = [run(command + ["/Q" + database], work)[0] for _ in range(5)]
        print("  the same with /Q: %.3f s (%.2f x), its database %.1f MB" %
              (statistics.median(with_database), statistics.median(with_database) / statistics.median(times),
               os.path.getsize(database) / 1e6))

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
        stored, _ = run([zelka, "/T" + series, "/Z1", "/F" + os.path.join(work, "s.res"),
                         "/Q" + os.path.join(work, "s.db")], work)
        halved, _ = run([zelka, "/T" + half, "/Z1", "/F" + os.path.join(work, "s.res")], work)
        _, base = run([zelka, "/T" + two, "/Z1", "/F" + os.path.join(work, "t.res")], work)
        pairs = 0.0
        for older, newer in zip(names, names[1:]):
            pairs += run([zelka, "/1" + os.path.join(series, newer), "/2" + os.path.join(series, older), "/Z1", "/B",
                          "/F" + os.path.join(work, "p.res")], work)[0]
        print("series of %d editions, %.1f MB each on average" % (count, statistics.mean(sizes) / 1e6))
        if other:
            mine, theirs = [], []
            for _ in range(3):
                mine.append(run([zelka, "/T" + series, "/Z1", "/F" + os.path.join(work, "s.res")], work)[0])
                theirs.append(run([other, "/T" + series, "/Z1", "/F" + os.path.join(work, "o.res")], work)[0])
            print("  /T on all: %.2f s against the other build's %.2f s (%.2f x)" %
                  (statistics.median(mine), statistics.median(theirs),
                   statistics.median(mine) / statistics.median(theirs)))
        print("  /T on all: %.2f s; on the first half: %.2f s (ratio %.2f)" % (whole, halved, whole / halved))
        print("  /T on all with /Q: %.2f s (%.2f x), its database %.1f MB" %
              (stored, stored / whole, os.path.getsize(os.path.join(work, "s.db")) / 1e6))
        print("  each consecutive pair, one run after another: %.2f s; /T against them: %.2f x" %
              (pairs, whole / pairs))
        both = 2 * max(sizes) / 1e6
        print("  peak memory of /T: %.1f MB; on two editions alone %.1f MB (their bytes %.1f MB), so the records "
              "of the other %d take about %.1f MB" % (peak / 1024, base / 1024, both, count - 2, (peak - base) / 1024))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
