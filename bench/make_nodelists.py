#!/usr/bin/env python3
"""Writes a synthetic but plausible pair of nodelist editions.

    make_nodelists.py NODES OUT-FOLDER [SEED]

writes OUT-FOLDER/NEWER.NL and OUT-FOLDER/OLDER.NL with about NODES node
lines each: zones, regions, nets, hubs, Down/Hold/Pvt lines, comment lines,
CR LF line ends and a final 0x1A. The older edition differs from the newer
one by a few percent of nodes added, removed, moved to other hubs and nets,
and edited in each field. Every name is made up.
"""
import os
import random
import sys

SYLLABLES = ["al", "ber", "cor", "dan", "el", "fen", "gor", "hal", "ist", "jor", "kel", "lum", "mar", "nor",
             "ost", "pel", "quin", "ros", "sil", "tam", "ul", "ver", "wen", "yor", "zan"]
FLAG_SETS = ["CM,XA,V34", "CM,IBN,INA:bbs.example.org", "XA,V32B,V42B", "CM,IBN,ITN,INA:node.example.net",
             "MO,V34", "CM,XW,V34,V42B,U,ENC", "CM,IBN:24554,U,MY"]
SPEEDS = ["300", "2400", "9600", "33600"]


def word(rng, parts=2):
    return "".join(rng.choice(SYLLABLES) for _ in range(parts)).capitalize()


def node_fields(rng):
    return [word(rng, 3) + "_BBS", word(rng) + "_City", word(rng) + "_" + word(rng),
            "%d-%d-%03d-%04d" % (rng.randint(1, 99), rng.randint(1, 999), rng.randint(0, 999), rng.randint(0, 9999)),
            rng.choice(SPEEDS), rng.choice(FLAG_SETS)]


def build(nodes, rng):
    """The newer edition as a list of (keyword, number, fields) in file order."""
    lines = []
    zone = 0
    made = 0
    while made < nodes:
        zone += 1
        lines.append(("Zone", zone, node_fields(rng)))
        # The first zone holds nine tenths of the nodes, as the home zone of
        # a network does; the others are smaller.
        regions = 10_000 if zone == 1 else rng.randint(8, 14)
        for region_index in range(regions):
            if zone == 1 and made >= nodes * 9 // 10:
                break
            region = zone * 10 + region_index
            lines.append(("Region", region, node_fields(rng)))
            for net_index in range(rng.randint(10, 30)):
                net = zone * 100_000 + region_index * 50 + net_index
                lines.append(("Host", net, node_fields(rng)))
                number = 1
                for _ in range(rng.randint(1, 4)):
                    lines.append(("Hub", number, node_fields(rng)))
                    number += 1
                    for _ in range(rng.randint(20, 90)):
                        keyword = rng.choices(["", "Down", "Hold", "Pvt"], [94, 2, 2, 2])[0]
                        lines.append((keyword, number, node_fields(rng)))
                        number += 1
                        made += 1
                        if made >= nodes:
                            return lines
    return lines


def older_from(newer, rng):
    older = []
    for keyword, number, fields in newer:
        if keyword not in ("", "Down", "Hold", "Pvt"):
            older.append((keyword, number, list(fields)))
            continue
        roll = rng.random()
        if roll < 0.02:           # added in the newer edition: not in the older
            continue
        fields = list(fields)
        if roll < 0.04:           # removed since: an older node of its own
            older.append(("", number + 5000, node_fields(rng)))
        elif roll < 0.06:         # edited in one field
            field = rng.randrange(6)
            fields[field] = node_fields(rng)[field]
        elif roll < 0.065:        # status changed
            keyword = "Pvt" if keyword == "" else ""
        elif roll < 0.07:         # moved: listed elsewhere in the older edition
            number += 7000
        older.append((keyword, number, fields))
    # Move a few nodes to other hubs by swapping neighbouring hub blocks.
    for i in range(1, len(older) - 1):
        if older[i][0] == "Hub" and rng.random() < 0.05:
            j = i + 1
            if j < len(older) and older[j][0] == "":
                older[i], older[j] = older[j], older[i]
    return older


def write(path, title, lines):
    with open(path, "wb") as out:
        out.write((";A %s -- a synthetic nodelist for benchmarks\r\n;A\r\n" % title).encode())
        for keyword, number, fields in lines:
            if keyword == "Host":
                out.write(b";\r\n")
            out.write(("%s,%d,%s\r\n" % (keyword, number, ",".join(fields))).encode())
        out.write(b"\x1a")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    nodes = int(sys.argv[1])
    folder = sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 2026)
    os.makedirs(folder, exist_ok=True)
    newer = build(nodes, rng)
    older = older_from(newer, rng)
    write(os.path.join(folder, "NEWER.NL"), "Newer edition", newer)
    write(os.path.join(folder, "OLDER.NL"), "Older edition", older)
    os.utime(os.path.join(folder, "OLDER.NL"), (1_700_000_000, 1_700_000_000))
    os.utime(os.path.join(folder, "NEWER.NL"), (1_700_604_800, 1_700_604_800))


if __name__ == "__main__":
    main()
