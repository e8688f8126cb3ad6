#!/usr/bin/env bash
# Live CPU per delivered frame: runs kaxo through the show in a detached 80 x 50 tmux pane on a
# private tmux server and prints, for each run, the frames it sent, frames per second, its CPU
# (user + system, all its threads) per frame sent and tmux's CPU per frame; then the least of each
# figure per build and view. Several builds are run in turns, round after round, so that a busy
# machine weighs on all of them alike.
#
# Usage: scripts/live_cpu.sh [--rounds N] [--views "cells blocks auto"] [--args "KAXO ARGS"]
#                            [--wrap "COMMAND"] [--keep DIR] KAXO...
#   KAXO      a kaxo executable, or LABEL=PATH to name it in the table (default: its path)
#   --rounds  rounds of all builds and views (default 1)
#   --views   the views to run (default "cells blocks auto"; auto is what kaxo picks in the pane)
#   --args    more arguments for kaxo, e.g. "--start 45" for a shorter run (default none)
#   --wrap    a command that runs kaxo, e.g. "strace -c -f -o /tmp/s.txt" or
#             "perf record -g -o /tmp/p.data --"; its own CPU is then counted with kaxo's
#   --keep    keep each run's pane output in DIR as LABEL-VIEW-ROUND.out (large: megabytes a second)
#
# Each run is kaxo --mute --view VIEW ARGS, started once the pane is ready. Frames are counted
# exactly from what the pane received (tmux pipe-pane): every frame sent opens one synchronized
# update. The CPU is what the pane's shell reports for its child (bash `times`, millisecond
# resolution); tmux's is read from /proc before and after (clock ticks). Piping the pane costs tmux
# a little, so its figure is an upper bound.
set -euo pipefail

rounds=1
views="cells blocks auto"
extra_args=""
wrap=""
keep=""
builds=()
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --views) views=$2; shift 2 ;;
        --args) extra_args=$2; shift 2 ;;
        --wrap) wrap=$2; shift 2 ;;
        --keep) keep=$2; shift 2 ;;
        -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "live_cpu.sh: unknown option $1" >&2; exit 2 ;;
        *) builds+=("$1"); shift ;;
    esac
done
[ ${#builds[@]} -gt 0 ] || { echo "usage: live_cpu.sh [options] KAXO... (--help)" >&2; exit 2; }
command -v tmux >/dev/null || { echo "live_cpu.sh: needs tmux (scripts/deps.sh test)" >&2; exit 1; }
[ -z "$keep" ] || mkdir -p "$keep"

# The show's length from the chosen start (--start T shortens it), for frames per second.
show_seconds=$(awk -v a="$extra_args" 'BEGIN { s = 55; n = split(a, w, " ");
    for (i = 1; i < n; i++) if (w[i] == "--start") s = 55 - w[i + 1]; print s }')
ticks_per_second=$(getconf CLK_TCK)
work=$(mktemp -d "${TMPDIR:-/tmp}/kaxo-live.XXXXXX")
socket="live_$$"
cleanup() {
    tmux -L "$socket" kill-server >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# The pane's command: waits for the go, then runs kaxo between two readings of its children's CPU.
cat > "$work/pane" <<'PANE'
#!/usr/bin/env bash
# Arguments: the folder for results, then the command line of kaxo.
out=$1
shift
while [ ! -e "$out/go" ]; do sleep 0.05; done
# `times` without a subshell: its second line is the CPU of the children waited for so far.
times > "$out/before"
start=$EPOCHREALTIME
"$@" || true
end=$EPOCHREALTIME
times > "$out/after"
{ tail -n 1 "$out/before"; tail -n 1 "$out/after"; echo "$start $end"; } > "$out/times.tmp"
mv "$out/times.tmp" "$out/times"
exec sleep 3600
PANE
chmod +x "$work/pane"

# Seconds in a `times` field such as 1m2.345s.
seconds_of() { awk -v f="$1" 'BEGIN { split(f, p, "m"); sub("s", "", p[2]); printf "%.3f", p[1] * 60 + p[2] }'; }

# CPU ticks (user + system) of process $1.
ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# One run: build label $1, path $2, view $3, round $4. Prints one result line.
run_once() {
    local label=$1 kaxo=$2 view=$3 round=$4
    local dir="$work/run"
    rm -rf "$dir"
    mkdir -p "$dir"
    local -a command=()
    # shellcheck disable=SC2206  # the wrap and the arguments are word lists
    [ -z "$wrap" ] || command+=($wrap)
    command+=("$kaxo" --mute --view "$view")
    # shellcheck disable=SC2206
    [ -z "$extra_args" ] || command+=($extra_args)
    local line
    line=$(printf ' %q' "$work/pane" "$dir" "${command[@]}")
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 50 -s live "env -u COLORTERM $line"
    tmux -L "$socket" set-option -g status off
    local counter="perl -e '\$/ = \"\\e[?2026h\"; \$n = 0; while (<STDIN>) { \$n++ if chomp } print \"\$n\\n\"' > $dir/frames"
    if [ -n "$keep" ]; then
        counter="tee $(printf '%q' "$keep/$label-$view-$round.out") | $counter"
    fi
    tmux -L "$socket" pipe-pane -O -t live "$counter"
    local server
    server=$(tmux -L "$socket" display-message -p -t live '#{pid}')
    local tmux_before
    tmux_before=$(ticks_of "$server")
    touch "$dir/go"
    while [ ! -e "$dir/times" ]; do sleep 0.2; done
    local tmux_after
    tmux_after=$(ticks_of "$server")
    tmux -L "$socket" pipe-pane -t live
    while [ ! -s "$dir/frames" ]; do sleep 0.1; done
    tmux -L "$socket" kill-server >/dev/null 2>&1 || true
    local frames before after wall
    frames=$(cat "$dir/frames")
    { read -r before; read -r after; read -r wall; } < "$dir/times"
    local cpu_before cpu_after
    cpu_before=$(awk -v u="$(seconds_of "${before% *}")" -v s="$(seconds_of "${before#* }")" 'BEGIN { print u + s }')
    cpu_after=$(awk -v u="$(seconds_of "${after% *}")" -v s="$(seconds_of "${after#* }")" 'BEGIN { print u + s }')
    local user_before=${before% *} user_after=${after% *}
    awk -v label="$label" -v view="$view" -v round="$round" -v frames="$frames" -v show="$show_seconds" \
        -v cpu="$(awk -v a="$cpu_after" -v b="$cpu_before" 'BEGIN { print a - b }')" \
        -v user="$(awk -v a="$(seconds_of "$user_after")" -v b="$(seconds_of "$user_before")" 'BEGIN { print a - b }')" \
        -v tmux_ticks="$((tmux_after - tmux_before))" -v tick="$ticks_per_second" -v wall="$wall" 'BEGIN {
            split(wall, w, " ");
            if (frames < 1) frames = 1;
            printf "%-10s %-7s %5d %7d %8.1f %8.3f %8.3f %9.4f %9.4f %8.2f\n", label, view, round, frames,
                frames / show, cpu, user, 1000 * cpu / frames, 1000 * tmux_ticks / tick / frames, w[2] - w[1]
        }'
}

header() {
    printf '%-10s %-7s %5s %7s %8s %8s %8s %9s %9s %8s\n' build view round frames "frames/s" "cpu s" "user s" \
        "ms/frame" "tmux ms" "wall s"
}

echo "kaxo --mute --view VIEW $extra_args, 80 x 50 tmux pane, $rounds round(s); ms/frame is kaxo's CPU per frame sent"
header
results="$work/results"
: > "$results"
for ((round = 1; round <= rounds; round++)); do
    for view in $views; do
        for build in "${builds[@]}"; do
            label=${build%%=*}
            path=${build#*=}
            [ "$label" != "$build" ] || label=$(basename "$(dirname "$path")")
            run_once "$label" "$(realpath "$path")" "$view" "$round" | tee -a "$results"
        done
    done
done
if [ "$rounds" -gt 1 ]; then
    echo
    echo "Least over $rounds rounds (frames/s: the most):"
    header
    awk '{ k = $1 " " $2; if (!(k in cpu) || $8 < cpu[k]) cpu[k] = $8; if (!(k in tm) || $9 < tm[k]) tm[k] = $9;
           if ($5 > fps[k]) fps[k] = $5; if (!(k in order)) { order[k] = ++n; keys[n] = k } }
         END { for (i = 1; i <= n; i++) { k = keys[i]; split(k, p, " ");
               printf "%-10s %-7s %5s %7s %8.1f %8s %8s %9.4f %9.4f %8s\n", p[1], p[2], "min", "", fps[k], "", "", cpu[k], tm[k], "" } }' "$results"
fi
