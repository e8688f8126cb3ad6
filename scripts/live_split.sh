#!/usr/bin/env bash
# Splits a profile of a live kaxo run into drawing, encoding and the rest, by where each sample fell:
# drawing is the picture library (scenes, primitives, shading) and the maths library it calls,
# encoding the terminal library (views, colour mixing, the frame encoder), the rest everything else
# (the shell, the platform layer, the C library and the kernel: writes, polls, sleeps, signals).
#
# Usage: scripts/live_split.sh PERF_DATA KAXO
#   PERF_DATA  a profile of kaxo alone, e.g. from
#              scripts/live_cpu.sh --views cells --wrap "perf record -F 1999 -o cells.data --" KAXO
#   KAXO       the kaxo executable profiled; its build folder must hold libkaxo_render.a and
#              libkaxo_terminal.a
# Prints each share in percent, and in ms per frame when MS_PER_FRAME is set in the environment.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: live_split.sh PERF_DATA KAXO" >&2; exit 2; }
data=$1
build=$(dirname "$(realpath "$2")")
for library in render terminal; do
    [ -f "$build/libkaxo_$library.a" ] || { echo "live_split.sh: no $build/libkaxo_$library.a" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kaxo-split.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Symbols defined by each library, mangled as in the profile.
nm --defined-only --no-demangle "$build/libkaxo_render.a" 2>/dev/null | awk 'NF == 3 { sub(/[.].*$/, "", $3); print $3 }' > "$work/drawing"
nm --defined-only --no-demangle "$build/libkaxo_terminal.a" 2>/dev/null | awk 'NF == 3 { sub(/[.].*$/, "", $3); print $3 }' > "$work/encoding"

perf report -i "$data" --comm kaxo --no-children --no-demangle --sort dso,sym --stdio -q 2>/dev/null |
    awk -v drawing="$work/drawing" -v encoding="$work/encoding" -v ms="${MS_PER_FRAME:-}" '
        BEGIN {
            while ((getline s < drawing) > 0) part[s] = "drawing"
            while ((getline s < encoding) > 0) if (!(s in part)) part[s] = "encoding"
        }
        $1 ~ /%$/ {
            share = $1 + 0; dso = $2; sym = $4
            sub(/[.].*$/, "", sym)  # clones (.constprop.0, .isra.0, .cold) count as their function
            where = "rest"
            if (dso ~ /^libm[.-]/) where = "drawing"
            else if (sym in part) where = part[sym]
            total[where] += share; all += share
        }
        END {
            printf "%-9s %8s", "part", "share"; if (ms != "") printf " %10s", "ms/frame"; printf "\n"
            n = split("drawing encoding rest", order, " ")
            for (i = 1; i <= n; i++) {
                k = order[i]; f = all > 0 ? total[k] / all : 0
                printf "%-9s %7.1f%%", k, 100 * f; if (ms != "") printf " %10.4f", f * ms; printf "\n"
            }
        }'
