#!/bin/sh
# The source folders form a stack: a file includes only files of its own
# folder or of folders below it, and no two files include each other, even
# by way of others. Folders at one level ("report|history") stand side by
# side and include neither of each other. nodelist/ stays within its size.
#     sh tests/layers_test.sh [SOURCE-FOLDER]
set -eu
src=${1:-$(dirname "$0")/../src}
layers="base platform console nodelist unpack documents report|history run"

rank() {
  r=0
  for layer in $layers; do
    case "|$layer|" in *"|$1|"*) echo $r; return ;; esac
    r=$((r + 1))
  done
  echo "unknown folder $1" >&2
  exit 1
}

failed=0
pairs=$(mktemp)
trap 'rm -f "$pairs"' EXIT
cd "$src"
for file in */*.h */*.cpp; do
  own=${file%%/*}
  for included in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
    echo "$file $included" >>"$pairs"
    # A header includes its source's own pair only the other way round.
    base=${file%.*}
    [ "${included%.h}" = "$base" ] && continue
    folder=${included%%/*}
    if [ "$(rank "$folder")" -gt "$(rank "$own")" ]; then
      echo "upward include: $file includes $included"
      failed=1
    elif [ "$folder" != "$own" ] && [ "$(rank "$folder")" -eq "$(rank "$own")" ]; then
      echo "sideways include: $file includes $included"
      failed=1
    fi
  done
done
# A .cpp file stands for its header: a circle through a header and the
# source beside it is a circle.
sed 's/\.cpp /.h /' "$pairs" | awk '$1 != $2' >"$pairs.h"
if ! tsort "$pairs.h" >/dev/null 2>"$pairs.err"; then
  echo "include circle:"
  cat "$pairs.err"
  failed=1
fi
rm -f "$pairs.h" "$pairs.err"
# No room grows into the house: nodelist/, the widest floor, holds at most
# a quarter of the sources, and none of its files more than 450 lines.
all=$(cat */*.h */*.cpp | wc -l)
room=$(cat nodelist/*.h nodelist/*.cpp | wc -l)
if [ $((room * 4)) -gt "$all" ]; then
  echo "nodelist/ holds $room of $all lines, more than a quarter"
  failed=1
fi
for file in nodelist/*.h nodelist/*.cpp; do
  lines=$(wc -l <"$file")
  if [ "$lines" -gt 450 ]; then
    echo "$file has $lines lines, more than 450"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "layers: every include runs downward, no circles"
exit $failed
