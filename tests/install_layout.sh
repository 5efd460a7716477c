#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs to find the
# program: the executable, a valid desktop entry naming it, and the icon the entry names.
set -euo pipefail
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/stagekeeper"
entry="$prefix/share/applications/$id.desktop"
desktop-file-validate "$entry"
grep -qx "Exec=stagekeeper" "$entry"
grep -qx "Icon=$id" "$entry"
file "$prefix/share/icons/hicolor/128x128/apps/$id.png" | grep -q "PNG image data, 128 x 128"
echo "install layout ok"
