#!/usr/bin/env python3
"""Writes a year and a half of invented weekly editions of the Larkspur
sample network, grown from samples/NODELIST.343, for a history (/T) to
read: nodes come and go, take up binkp, telnet and IPv6, change their
phones, and now and then an edition carries a fault.

    history_series.py FOLDER [WEEKS]

The editions state their dates and CRCs; each file has its week's time.
"""
import binascii
import datetime
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def edition(day, lines):
    body = "".join(line + "\r\n" for line in lines).encode("latin-1")
    head = ";A Larkspur Network Nodelist for %s -- Day number %03d : %05d" % (
        day.strftime("%A, %B %d, %Y").replace(" 0", " "), day.timetuple().tm_yday, binascii.crc_hqx(body, 0))
    return head.encode("latin-1") + b"\r\n" + body + b"\x1a"


def main():
    folder = sys.argv[1]
    weeks = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(HERE, "NODELIST.343"), encoding="latin-1") as f:
        lines = [line.rstrip("\r\n") for line in f if line.strip() and not line.startswith(";")]
    lines = [line for line in lines if line != "\x1a"]
    rng = random.Random(77)
    day = datetime.date(2025, 7, 2)
    number = 300
    for week in range(weeks):
        if week:
            nodes = [k for k, line in enumerate(lines) if line.split(",", 1)[0] in ("", "Pvt", "Down", "Hold")]
            if rng.random() < 0.45:  # a new node under a host
                host = rng.choice([k for k, line in enumerate(lines) if line.startswith("Host,")])
                number += 1
                flags = rng.choice(["CM,IBN", "CM,IBN,ITN", "CM,V34", "CM,IBN:[2001:db8::%d]" % number, "CM"])
                lines.insert(host + 1, ",%d,Node_%d,Aldermoor,Sysop_%d,-Unpublished-,9600,%s" % (number, number,
                                                                                                  number, flags))
            if rng.random() < 0.25 and len(nodes) > 20:  # one leaves
                del lines[rng.choice(nodes)]
            nodes = [k for k, line in enumerate(lines) if line.split(",", 1)[0] in ("", "Pvt", "Down", "Hold")]
            k = rng.choice(nodes)
            fields = lines[k].split(",")
            change = rng.random()
            if change < 0.4 and "IBN" not in fields:
                fields.append("IBN")
            elif change < 0.6 and "ITN" not in fields:
                fields.append("ITN")
            elif change < 0.7:
                fields.append("INO4")
            elif change < 0.85:
                fields[5] = "44-20-555-%04d" % rng.randrange(10000)
            else:
                fields[5] = "555 %04d" % rng.randrange(10000)  # a phone no dialler reads: a fault
            lines[k] = ",".join(fields)
        with open(os.path.join(folder, "NODELIST.%03d" % day.timetuple().tm_yday), "wb") as f:
            f.write(edition(day, lines))
        stamp = datetime.datetime(day.year, day.month, day.day, 12).timestamp()
        os.utime(os.path.join(folder, "NODELIST.%03d" % day.timetuple().tm_yday), (stamp, stamp))
        day += datetime.timedelta(days=7)


if __name__ == "__main__":
    main()
