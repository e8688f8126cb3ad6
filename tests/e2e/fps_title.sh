#!/usr/bin/env bash
# End to end: the FPS title is steady at a steady load (frames limited to 50 a second): over 3 s of
# readings, no two in a row differ by more than a factor of 2, and none is above the limit. Running free,
# the show's load changes with the picture; its readings are rates a millisecond clock allows.
source "$(dirname "$0")/common.bash" "$@"

# Reads the title every 0.1 s for 3 s; prints the rates.
read_rates() {
    local i title
    for ((i = 0; i < 30; i++)); do
        title=$(q '#{pane_title}')
        [[ $title =~ ^FPS=([0-9]{4})$ ]] || fail "title '$title'"
        echo $((10#${BASH_REMATCH[1]}))
        sleep 0.1
    done
}

for run in free capped; do
    args=()
    [ $run = capped ] && args=(--fps 50)
    start_session "$run" "$(kaxo_command "$run" "$WORK/alsa-null.conf" "" "${args[@]}")"
    begin
    wait_for title_is_fps 20 || fail "no FPS title"
    sleep 1  # past the first reading, which has no rate yet
    rates=$(read_rates)
    echo "$run: $(echo $rates)"
    awk '$1 < 1 || $1 > 1000 { bad = 1 } END { exit bad }' <<<"$rates" || fail "$run: a reading out of range"
    if [ $run = capped ]; then
        awk 'NR > 1 && ($1 > 2 * prev || prev > 2 * $1) { bad = 1 } { prev = $1 } END { exit bad }' <<<"$rates" ||
            fail "capped: readings jump: $(echo $rates)"
        # The limit is an upper bound (51: a window that opens on a late frame holds one more); a busy
        # machine may deliver less.
        awk '$1 > 51 { bad = 1 } END { exit bad }' <<<"$rates" || fail "capped: above the limit of 50: $(echo $rates)"
    fi
    tm send-keys -t "$run" Escape
    expect_ended_and_restored 0
done
echo "PASS fps_title"
