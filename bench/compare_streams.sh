#!/bin/sh
# Compares two files of kaxo-bench --streams: for each rate, layout and pricing found in both, how
# many frames are byte-identical, the same size with other bytes, smaller and larger, and the total
# bytes of each. Exits 1 when any frame of NEW is larger than the same frame of OLD.
# usage: bench/compare_streams.sh OLD NEW
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 OLD NEW" >&2
    exit 2
fi
awk '
FNR == 1 { file++ }
{ key = $1 " " $2 " " $3 " " $4 }
file == 1 { size[key] = $5; hash[key] = $6; next }
key in size {
    group = $1 " " $2 " " $3
    if (!(group in frames)) order[++groups] = group
    frames[group]++
    old_total[group] += size[key]; new_total[group] += $5
    if ($6 == hash[key] && $5 == size[key]) same[group]++
    else if ($5 == size[key]) resized[group]++
    else if ($5 < size[key]) smaller[group]++
    else { larger[group]++; grew++; extra[group] += $5 - size[key] }
}
END {
    printf "%-4s %-13s %-9s %7s %9s %9s %8s %7s %12s %12s\n", "fps", "layout", "pricing", "frames", "identical",
           "same size", "smaller", "larger", "old bytes", "new bytes"
    for (i = 1; i <= groups; i++) {
        g = order[i]; split(g, part, " ")
        printf "%-4s %-13s %-9s %7d %9d %9d %8d %7d %12d %12d\n", part[1], part[2], part[3], frames[g], same[g],
               resized[g], smaller[g], larger[g], old_total[g], new_total[g]
    }
    if (groups == 0) { print "no frames in common" > "/dev/stderr"; exit 2 }
    exit grew ? 1 : 0
}' "$1" "$2"
