#!/usr/bin/env bash
# End to end: --start 52 begins the show and the music 52 s in: the show ends about 3 s later with
# the last 3 s of the music played; with --loop the next run starts from the beginning and goes on
# until ESC.
source "$(dirname "$0")/common.bash" "$@"

RAW="$WORK/played.raw"
printf 'pcm.!default { type file slave.pcm { type null } format "raw" file "%s" }\n' "$RAW" > "$WORK/alsa-file.conf"
seconds_between() { awk -v a="$(cat "$1")" -v b="$(cat "$2")" 'BEGIN { printf "%.2f", b - a }'; }

start_session late "$(kaxo_command late "$WORK/alsa-file.conf" "" --start 52)"
begin
wait_for title_is_fps 3 || fail "no FPS title: '$(q '#{pane_title}')'"
expect_ended_and_restored 0
# About 3 s of show, the 0.1 s settle before it and the 0.5 s farewell after it.
ran=$(seconds_between "$WORK/late.start" "$WORK/late.end")
awk -v r="$ran" 'BEGIN { exit !(r >= 3.4 && r < 6.0) }' || fail "--start 52 ran for $ran s"
# The music from 52 s to its end: 3 s of stereo 16-bit at 44100 Hz, give or take a frame.
bytes=$(stat -c %s "$RAW")
[ "$bytes" -gt $((176400 * 29 / 10)) ] && [ "$bytes" -lt $((176400 * 31 / 10)) ] ||
    fail "the music played from 52 s gave $bytes bytes, not about 3 s"

start_session again "$(kaxo_command again "$WORK/alsa-null.conf" "" --start 52 --loop)"
begin
wait_for title_is_fps 3 || fail "loop: no FPS title"
sleep 5
has_ended && fail "--loop ended after the first run"
tm send-keys -t again Escape
expect_ended_and_restored 0
echo "PASS start_time"
