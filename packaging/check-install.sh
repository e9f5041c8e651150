#!/usr/bin/env bash
# Installs the build into a staging folder and validates what a desktop would read from it.
set -euo pipefail
build=$1
stage=$2
version=$3
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null
id=org.tarvik.Tarvik
test -x "$stage/bin/tarvik"
for size in 16 32 48 128; do
    test -s "$stage/share/icons/hicolor/${size}x${size}/apps/$id.png"
done
test -s "$stage/share/icons/hicolor/scalable/apps/$id.svg"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$stage/share/applications/$id.desktop"
fi
# One language per key: the untranslated texts are English (ASCII), each beside its Russian form;
# the name is the product's own in every language.
entry="$stage/share/applications/$id.desktop"
for key in Name GenericName Comment Keywords; do
    value=$(sed -n "s/^$key=//p" "$entry")
    [ -n "$value" ] || { echo "$key is missing" >&2; exit 1; }
    LC_ALL=C grep -q '^[ -~]*$' <<<"$value" || { echo "$key is not English: $value" >&2; exit 1; }
    [ "$key" = Name ] && continue
    grep -q "^$key\[ru\]=" "$entry" || { echo "$key has no [ru] form" >&2; exit 1; }
done
! grep -q '^[A-Za-z]*\[en' "$entry" || { echo "an [en] form duplicates an English default" >&2; exit 1; }
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$stage/share/metainfo/$id.metainfo.xml"
fi
grep -q "release version=\"$version\"" "$stage/share/metainfo/$id.metainfo.xml"
echo "installed tree is valid"
