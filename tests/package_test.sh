#!/bin/sh
# Installs the build into a temporary root, and the .deb where cpack and dpkg
# are at hand, then runs the installed program and reads its manual page.
# Usage: package_test.sh BUILD-FOLDER
set -eu
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

check_installed() {
  bin=$1 man=$2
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
echo "package test passed"
