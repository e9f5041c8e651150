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
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$stage/share/metainfo/$id.metainfo.xml"
fi
grep -q "release version=\"$version\"" "$stage/share/metainfo/$id.metainfo.xml"
echo "installed tree is valid"
