#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and holds it to Debian's own checks: lintian
# must report no error and no warning.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/tarvik_*.deb)
dpkg-deb -c "$deb" >"$out/contents"
grep -q ' ./usr/share/man/man1/tarvik.1.gz$' "$out/contents"
grep -q ' ./usr/share/man/ru/man1/tarvik.1.gz$' "$out/contents"
# Both manual pages, found as `man tarvik` finds them, read in their language.
dpkg-deb -x "$deb" "$out/root"
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPATH="$out/root/usr/share/man"
man -P cat tarvik >"$out/en.txt"
man -L ru -P cat tarvik >"$out/ru.txt"
grep -q '^KEYS' "$out/en.txt"
grep -q '^КЛАВИШИ' "$out/ru.txt"
grep -q 'Отменить последнюю команду' "$out/ru.txt"
# lintian's notice about running as root goes to stderr and is no finding.
lintian --fail-on error,warning --no-tag-display-limit "$deb"
echo "lintian: no error, no warning in $(basename "$deb")"
