#!/usr/bin/env python3
"""Writes the variants of a pair of editions that the benchmark times.

    make_variants.py FOLDER

From FOLDER/NEWER.NL and FOLDER/OLDER.NL it writes NEWERC.NL and OLDERC.NL,
the same editions with the CRC of their text stated in their first lines,
and NODEDIFF.NL, the nodediff that turns OLDERC.NL into NEWERC.NL (made with
diff).
"""
import binascii
import os
import shutil
import subprocess
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    # The pair with a CRC stated in each first line, and the nodediff that
    # turns the older into the newer.
    for name in ("NEWER", "OLDER"):
        with open(os.path.join(folder, name + ".NL"), "rb") as f:
            text = f.read()
        head, body = text.split(b"\n", 1)
        crc = binascii.crc_hqx(body.split(b"\x1a", 1)[0], 0)
        with open(os.path.join(folder, name + "C.NL"), "wb") as f:
            f.write(head.rstrip(b"\r") + b" : %05d\r\n" % crc + body)
        shutil.copystat(os.path.join(folder, name + ".NL"), os.path.join(folder, name + "C.NL"))
    # Lines only: the final Ctrl-Z is none.
    for name in ("NEWERC", "OLDERC"):
        with open(os.path.join(folder, name + ".NL"), "rb") as f, open(os.path.join(folder, name + ".TXT"), "wb") as out:
            out.write(f.read().split(b"\x1a", 1)[0])
    steps = subprocess.run(["diff", "--unchanged-line-format=C\n", "--old-line-format=D\n", "--new-line-format=A%L",
                            "OLDERC.TXT", "NEWERC.TXT"], cwd=folder, capture_output=True).stdout.split(b"\n")
    with open(os.path.join(folder, "OLDERC.NL"), "rb") as f:
        script = [f.readline().rstrip(b"\r\n")]
    k = 0
    while k < len(steps) and steps[k]:
        run = k
        while run < len(steps) and steps[run][:1] == steps[k][:1] and steps[run]:
            run += 1
        script.append(b"%s%d" % (steps[k][:1], run - k))
        if steps[k][:1] == b"A":
            script.extend(line[1:].rstrip(b"\r") for line in steps[k:run])
        k = run
    with open(os.path.join(folder, "NODEDIFF.NL"), "wb") as f:
        f.write(b"\r\n".join(script) + b"\r\n\x1a")
    shutil.copystat(os.path.join(folder, "NEWER.NL"), os.path.join(folder, "NODEDIFF.NL"))


if __name__ == "__main__":
    main()
