#!/usr/bin/env bash
# End to end: with --loop the show starts again at 55 s, picture and music, instead of ending, and
# ESC still ends it with status 0 and the terminal as it was.
source "$(dirname "$0")/common.bash" "$@"

played="$WORK/played.raw"
printf 'pcm.!default { type file slave.pcm { type null } format "raw" file "%s" }\n' "$played" > "$WORK/alsa-file.conf"
size() { stat -c %s "$played" 2>/dev/null || echo 0; }
# The null sink takes the music as fast as it is decoded: once played, the file stops growing.
settled() { local a; a=$(size); sleep 0.5; [ "$a" -gt 0 ] && [ "$a" = "$(size)" ]; }
blank_cells() { tm capture-pane -p -t loop | tr -cd ' ' | wc -c; }
# Seconds since the first frame-rate title, which the show's first frame brings: show time, give or
# take the 0.1 s the title is polled at (start-up itself may take a while under the sanitizers).
since_start() { awk -v a="$shown_at" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

# The cell view, where the opening plasma puts a character in every cell.
start_session loop "$(kaxo_command loop "$WORK/alsa-file.conf" "" --loop --view cells)"
begin
wait_for title_is_fps 20 || fail "no FPS title"
shown_at=$(date +%s.%N)
wait_for settled 20 || fail "the music was not played"
once=$(size)

# Between 1 and 3.8 s of the show the plasma fills every cell; the show's last frame has blanks.
wait_for "awk -v s=\$(since_start) 'BEGIN { exit !(s >= 56.2) }'" 70 || fail "timing"
has_ended && fail "the show ended instead of starting again"
title_is_fps || fail "no FPS title after 55 s"
wait_for '[ "$(blank_cells)" -eq 0 ]' 2 ||
    fail "at $(since_start) s the picture is not the opening one: $(blank_cells) blank cells"
wait_for settled 10 || fail "the music did not settle"
twice=$(size)
awk -v a="$once" -v b="$twice" 'BEGIN { exit !(b > 1.9 * a && b < 2.1 * a) }' ||
    fail "the music was played $once bytes the first time and $twice in all"

tm send-keys -t loop Escape
expect_ended_and_restored 0
echo "PASS loop"
