#!/usr/bin/env python3
"""Times ZELKA on hostile editions against ordinary ones of the same size.

    hostile.py ZELKA

Long lines: a pair of editions whose node line is one physical line of
"IBN," repeated, 8 and 32 MB, compared with every section on and the JSON
and the web page written (/B /D /E /J /W), beside a synthetic pair of the
same size (make_nodelists.py) compared the same way and beside the same
long pair compared plainly (/B /D). What the long line costs must grow
with its bytes, not with their square: the figures to hold are the 32 MB
run against the 8 MB one (four times the bytes) and against the ordinary
pair of 32 MB.

A line of 90 MB with eight faults: the peak memory of /B /D, of /E and of
/E /J, which must stay within twice the plain run's peak and 40 MB.

Pieces of one address: after a Zone line, one node line of "IBN," whose
every 254-character read is an entry of the same address, 4, 8 and 16 MB,
/Z1 /B: each doubling of the bytes within 2.5 x the time.

A first line of ";" and "a a a ...", 16, 32 and 64 MB (/Z1 /B against a
small older edition): linear, and the peak within the edition's bytes and
40 MB.

A file of 100 MB in one line that begins as no archive does: its peak
within its bytes and 40 MB (it is read in the process, not handed to a
child).

A history whose page is large: 1,000 weeks of 400 nodes whose ports
break and mend in turn (every line changes every week), /T with and
without /W: the page's peak at most 8 MB over the run's without it.

An ARC run-length bomb: a 3 MB member of method 3, "A" and 1,500,000 x
0x90 0xFF, which would unpack to 381 MB: refused, the unpacking child's
peak (and so the run's) below 300 MB.
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from bench import run_any, timed  # noqa: E402
ROUNDS = 5
ALL = ["/Z1", "/B", "/D", "/E", "/JOUT.JSON", "/WOUT.HTML"]


def write_long_pair(folder, megabytes):
    count = megabytes * (1 << 20) // 4
    body = ";A Long\r\nZone,1,Z,S,O,-Unpublished-,300,CM\r\n,1,A,B,%s,1-2-3,300," + "IBN," * count + "\r\n\x1a"
    for name, sysop in (("NEWER.NL", "C"), ("OLDER.NL", "D")):
        with open(os.path.join(folder, name), "w") as f:
            f.write(body % sysop)
    os.utime(os.path.join(folder, "OLDER.NL"), (1_000_000_000, 1_000_000_000))
    os.utime(os.path.join(folder, "NEWER.NL"), (1_000_086_400, 1_000_086_400))


def write_ordinary_pair(folder, megabytes):
    # make_nodelists.py writes about 86 bytes a node line.
    nodes = megabytes * (1 << 20) // 88
    subprocess.run([sys.executable, os.path.join(HERE, "make_nodelists.py"), str(nodes), folder], check=True,
                   stdout=subprocess.DEVNULL)


def median_run(zelka, folder, arguments):
    env = dict(os.environ, ZELKA_PROGRAM_DIR=folder)
    runs = [timed([zelka, "/1NEWER.NL", "/2OLDER.NL"] + arguments, folder, env) for _ in range(ROUNDS)]
    return statistics.median(r[0] for r in runs), max(r[1] for r in runs)


def long_lines(zelka):
    figures = {}
    for megabytes in (8, 32):
        with tempfile.TemporaryDirectory(prefix="zelka-long-") as folder:
            write_long_pair(folder, megabytes)
            figures[("long", megabytes)] = median_run(zelka, folder, ALL)
            figures[("plain", megabytes)] = median_run(zelka, folder, ALL[:3])
        with tempfile.TemporaryDirectory(prefix="zelka-ordinary-") as folder:
            write_ordinary_pair(folder, megabytes)
            size = os.path.getsize(os.path.join(folder, "NEWER.NL"))
            figures[("ordinary", megabytes)] = median_run(zelka, folder, ALL)
        print("%2d MB: one long line, all sections and outputs %.2f s (%.0f MB peak); the same /B /D %.2f s; "
              "an ordinary pair of %.1f MB, all %.2f s"
              % (megabytes, figures[("long", megabytes)][0], figures[("long", megabytes)][1] / 1024,
                 figures[("plain", megabytes)][0], size / 1e6, figures[("ordinary", megabytes)][0]))
    print("32 MB against 8 MB, the long line: %.2f x (4 x the bytes)"
          % (figures[("long", 32)][0] / figures[("long", 8)][0]))
    for megabytes in (8, 32):
        print("%2d MB, the long line against the ordinary pair: %.2f x; against its own /B /D run: %.2f x"
              % (megabytes, figures[("long", megabytes)][0] / figures[("ordinary", megabytes)][0],
                 figures[("long", megabytes)][0] / figures[("plain", megabytes)][0]))


def faulty_line(zelka):
    with tempfile.TemporaryDirectory(prefix="zelka-faulty-") as folder:
        head = ";A M\r\nZone,1,Z,S,O,-Unpublished-,300,CM\r\n,1,A,B,C,1-2-3,300,CM\r\n"
        with open(os.path.join(folder, "NEWER.NL"), "w") as f:
            f.write(head + "Bad\x01,x,S" + "y" * (90 << 20) + ",L,O,ph,300,IBN,IBN\r\n\x1a")
        with open(os.path.join(folder, "OLDER.NL"), "w") as f:
            f.write(head + "\x1a")
        os.utime(os.path.join(folder, "OLDER.NL"), (1_000_000_000, 1_000_000_000))
        peaks = {}
        for name, arguments in (("/B /D", []), ("/E", ["/E"]), ("/E /J", ["/E", "/JOUT.JSON"])):
            elapsed, peak = median_run(zelka, folder, ["/Z1", "/B", "/D"] + arguments)
            peaks[name] = peak
            print("90 MB line with eight faults, %-6s %.2f s, peak %.0f MB" % (name, elapsed, peak / 1024))
        print("/E /J peak against twice the plain peak and 40 MB: %.0f MB of %.0f MB"
              % (peaks["/E /J"] / 1024, (2 * peaks["/B /D"] + 40 * 1024) / 1024))


def median_any(command, folder):
    env = dict(os.environ, ZELKA_PROGRAM_DIR=folder)
    runs = [run_any(command, folder, env) for _ in range(ROUNDS)]
    return statistics.median(r[0] for r in runs), max(r[1] for r in runs)


def write_small_older(folder):
    with open(os.path.join(folder, "OLDER.NL"), "w") as f:
        f.write(";A Small\r\nZone,1,Z,S,O,-Unpublished-,300,CM\r\n\x1a")
    os.utime(os.path.join(folder, "OLDER.NL"), (1_000_000_000, 1_000_000_000))


def linear(zelka, what, sizes, write, arguments):
    """Runs ZELKA on each size that `write` makes; prints each figure and
    each doubling's time ratio."""
    figures = []
    for megabytes in sizes:
        with tempfile.TemporaryDirectory(prefix="zelka-hostile-") as folder:
            write(folder, megabytes)
            size = sum(os.path.getsize(os.path.join(folder, name)) for name in ("NEWER.NL", "OLDER.NL"))
            elapsed, peak = median_any([zelka, "/1NEWER.NL", "/2OLDER.NL"] + arguments, folder)
            figures.append((megabytes, elapsed, peak, size))
            print("%s, %3d MB: %.3f s, peak %.0f MB (the editions' bytes and 40 MB: %.0f MB)"
                  % (what, megabytes, elapsed, peak / 1024, size / (1 << 20) + 40))
    for (small, fast, _, _), (large, slow, _, _) in zip(figures, figures[1:]):
        print("%s, %d MB against %d MB: %.2f x the time for %.0f x the bytes"
              % (what, large, small, slow / fast, large / small))


def write_repeated(path, head, unit, count, tail):
    """head, `count` times unit, then tail, written in pieces: the
    benchmark's own memory stays small, and a child it starts does not
    begin with a large peak of its parent's."""
    with open(path, "w") as f:
        f.write(head)
        piece = unit * (1 << 16)
        for _ in range(count >> 16):
            f.write(piece)
        f.write(unit * (count & 0xFFFF) + tail)


def write_pieces(folder, megabytes):
    for name, sysop in (("NEWER.NL", "O"), ("OLDER.NL", "P")):
        write_repeated(os.path.join(folder, name),
                       ";A Pieces\r\nZone,1,Z,S,O,-Unpublished-,300,CM\r\n,1,S,T,%s,1-2-3,9600," % sysop, "IBN,",
                       megabytes * (1 << 20) // 4, "\r\n\x1a")
    os.utime(os.path.join(folder, "OLDER.NL"), (1_000_000_000, 1_000_000_000))


def write_first_line(folder, megabytes):
    write_repeated(os.path.join(folder, "NEWER.NL"), ";", "a ", megabytes * (1 << 20) // 2,
                   "\r\nZone,1,Z,S,O,-Unpublished-,300,CM\r\n\x1a")
    write_small_older(folder)


def write_one_line(folder, megabytes):
    write_repeated(os.path.join(folder, "NEWER.NL"), "X", "y", megabytes * (1 << 20), "")
    write_small_older(folder)


def arc_bomb(zelka):
    with tempfile.TemporaryDirectory(prefix="zelka-hostile-") as folder:
        packed = b"A" + b"\x90\xff" * 1_500_000
        name = b"NODELIST.A01".ljust(13, b"\0")
        header = b"\x1a\x03" + name + struct.pack("<IHHHI", len(packed), 0x5A21, 0, 0, 1_500_000 * 254 + 1)
        with open(os.path.join(folder, "NEWER.A01"), "wb") as f:
            f.write(header + packed + b"\x1a\x00")
        write_small_older(folder)
        elapsed, peak = median_any([zelka, "/1NEWER.A01", "/2OLDER.NL", "/Z1", "/B"], folder)
        print("ARC run-length bomb of 3 MB: %.2f s, peak %.0f MB (bound 300 MB)" % (elapsed, peak / 1024))


def write_flapping_weeks(folder, weeks, nodes):
    start = 1_600_000_000
    for week in range(weeks):
        lines = [";A Flapping week %d" % week, "Zone,2,Z,Here,Ann,-Unpublished-,300,CM", "Host,5,N,There,Bob,1-1-1,300,CM"]
        for node in range(1, nodes + 1):
            port = "IBN:%d" % (24554 + (week + node) % 2)
            lines.append(",%d,System_%d,Town_%d,Sysop_%d,-Unpublished-,300,CM,%s" % (node, node, node, node, port))
        path = os.path.join(folder, "WEEK%04d.NL" % week)
        with open(path, "w") as f:
            f.write("\r\n".join(lines) + "\r\n")
        os.utime(path, (start + week * 7 * 86400, start + week * 7 * 86400))


def page_peak(zelka):
    with tempfile.TemporaryDirectory(prefix="zelka-hostile-") as folder:
        source = os.path.join(folder, "weeks")
        os.mkdir(source)
        write_flapping_weeks(source, 1000, 400)
        without, peak_without = median_any([zelka, "/T" + source, "/Z2", "/FH.RES"], folder)
        with_page, peak_with = median_any([zelka, "/T" + source, "/Z2", "/FH.RES", "/WH.HTML"], folder)
        size = os.path.getsize(os.path.join(folder, "H.HTML"))
        print("history of 1,000 flapping weeks: %.2f s, peak %.0f MB; with /W (a page of %.0f MB) %.2f s, peak %.0f MB"
              " (bound: %.0f MB)" % (without, peak_without / 1024, size / (1 << 20), with_page, peak_with / 1024,
                                     peak_without / 1024 + 8))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    zelka = os.path.abspath(sys.argv[1])
    long_lines(zelka)
    faulty_line(zelka)
    linear(zelka, "pieces of one address", (4, 8, 16), write_pieces, ["/Z1", "/B"])
    linear(zelka, "a first line of words", (16, 32, 64), write_first_line, ["/Z1", "/B"])
    linear(zelka, "a file of one line", (100,), write_one_line, ["/Z1", "/B"])
    arc_bomb(zelka)
    page_peak(zelka)


if __name__ == "__main__":
    main()
