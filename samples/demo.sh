#!/bin/sh
# Compares the two bundled sample editions and shows the report.
# Usage: demo.sh ZELKA SAMPLES OUTPUT-FOLDER
set -e
zelka=$1 samples=$2 out=$3
mkdir -p "$out"
cp "$samples/NODELIST.350" "$samples/NODELIST.343" "$out/"
# The copies are dated as the editions were issued, so that the newer one is
# not taken for the older.
touch -d '2026-12-09 12:00:00' "$out/NODELIST.343"
touch -d '2026-12-16 12:00:00' "$out/NODELIST.350"
cd "$out"
ZELKA_PROGRAM_DIR=. "$zelka" /1NODELIST.350 /2NODELIST.343 /Z77 /B /D /E </dev/null
echo
# The report marks its headings with the byte 0xFE, a small square in code
# page 437; show it as such where iconv is at hand.
if command -v iconv >/dev/null 2>&1; then iconv -f CP437 -t UTF-8 ZELKA.RES; else cat ZELKA.RES; fi
echo "(the report is $out/ZELKA.RES)"
