#!/bin/sh
# Installs the build into a temporary root, and the .deb where cpack and dpkg
# are at hand, then runs the installed program and reads its manual page.
# With the source folder, it also builds the program for an install prefix of
# its own, installs it there, and runs it from another folder.
# Usage: package_test.sh BUILD-FOLDER [SOURCE-FOLDER]
set -eu
build=$1
source=${2:-}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

check_installed() {
  bin=$1 man=$2
  docs=$(dirname "$man")/../../doc/zelka
  [ -f "$docs/README" ] && [ -f "$docs/zelka-report.schema.json" ] &&
    gzip -dc "$docs/changelog.gz" | grep -q "^zelka 1.11" ||
    { echo "no README, JSON Schema and changelog in $docs"; exit 1; }
  # The README is the users': how to install and run it, not how to build.
  grep -q "From cron" "$docs/README" && ! grep -q "cmake" "$docs/README" ||
    { echo "the README in $docs is not the users' one"; exit 1; }
  # The first run of the README and the manual page works on the examples
  # where they are installed.
  work=$(mktemp -d "$root/run.XXXXXX")
  (cd "$work" && ZELKA_PROGRAM_DIR="$work" "$bin" /1"$docs/examples/NODELIST.350" /2"$docs/examples/NODELIST.343" \
    /Z77 /B /D /E </dev/null >/dev/null 2>&1) || { echo "the installed examples do not compare"; exit 1; }
  grep -q "Nodes moved" "$work/ZELKA.RES" || { echo "no explained report of the examples"; exit 1; }
  out=$("$bin" /h 2>&1) || { echo "installed zelka /h failed"; exit 1; }
  echo "$out" | grep -q "Usage: ZELKA \[keys\] \[switches\]" || { echo "no usage text from $bin"; exit 1; }
  gzip -dc "$man" | grep -q '^\.TH ZELKA 1' || { echo "no manual page at $man"; exit 1; }
  if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$man" 2>/dev/null | grep -q "compare two editions of an FTN nodelist" ||
      { echo "man cannot show $man"; exit 1; }
  fi
}

cmake --install "$build" --prefix "$root/usr" >/dev/null
check_installed "$root/usr/bin/zelka" "$root/usr/share/man/man1/zelka.1.gz"

if command -v cpack >/dev/null 2>&1 && command -v dpkg-deb >/dev/null 2>&1; then
  (cd "$build" && cpack -G DEB -B "$root/package" >/dev/null)
  deb=$(ls "$root"/package/zelka_*.deb)
  dpkg-deb --field "$deb" Package Version Depends | grep -q "Package: zelka" || { echo "bad package fields"; exit 1; }
  dpkg-deb -x "$deb" "$root/deb"
  check_installed "$root/deb/usr/bin/zelka" "$root/deb/usr/share/man/man1/zelka.1.gz"
fi
if [ -n "$source" ]; then
  # Installed, the program directory is the current one: bare names and the
  # default report are there.
  cmake -S "$source" -B "$root/prefixed" -DZELKA_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$root/prefix" >/dev/null
  cmake --build "$root/prefixed" -j"$(nproc)" --target zelka manpage changelog >/dev/null
  cmake --install "$root/prefixed" >/dev/null
  mkdir "$root/work"
  cp "$source/samples/NODELIST.343" "$source/samples/NODELIST.350" "$root/work/"
  (cd "$root/work" && env -u ZELKA_PROGRAM_DIR "$root/prefix/bin/zelka" /1NODELIST.350 /2NODELIST.343 /Z77 /B \
    >/dev/null 2>&1) || { echo "the installed program failed in the current folder"; exit 1; }
  [ -f "$root/work/ZELKA.RES" ] || { echo "no report in the current folder"; exit 1; }
  [ ! -e "$root/prefix/bin/ZELKA.RES" ] || { echo "the report went beside the installed program"; exit 1; }
fi
echo "package test passed"
