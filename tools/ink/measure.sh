#!/usr/bin/env bash
# Measures the ink coverage of every code page 437 glyph in DejaVu Sans Mono and rewrites
# src/terminal/ink_coverage.cpp. Needs libfreetype-dev and fonts-dejavu-core; the build of
# the show does not: it uses the committed table.
# Usage: tools/ink/measure.sh [font file]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
c++ -std=c++17 -O2 -Wall -Wextra -I"$root/src" $(pkg-config --cflags freetype2) \
    "$root/tools/ink/ink_coverage.cpp" "$root/src/terminal/cp437.cpp" \
    $(pkg-config --libs freetype2) -o "$work/ink_coverage"
"$work/ink_coverage" "$@" > "$work/table.cpp"
mv "$work/table.cpp" "$root/src/terminal/ink_coverage.cpp"
echo "wrote src/terminal/ink_coverage.cpp"
