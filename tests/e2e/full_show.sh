#!/usr/bin/env bash
# End to end: left alone, kaxo ends by itself about 55.5 s after it started (55 s of show and a
# half-second pause, after the start-up), with status 0 and the terminal as it was.
source "$(dirname "$0")/common.bash" "$@"

start_session full "$(kaxo_command full "$WORK/alsa-null.conf")"
begin
wait_for title_is_fps 20 || fail "no FPS title: '$(q '#{pane_title}')'"
wait_for has_ended 80 || fail "the show did not end by itself"
expect_ended_and_restored 0
seconds=$(awk -v a="$(cat "$WORK/full.start")" -v b="$(cat "$WORK/full.end")" 'BEGIN { printf "%.2f", b - a }')
echo "kaxo ran for $seconds s"
awk -v s="$seconds" 'BEGIN { exit !(s >= 55.5 && s < 62) }' || fail "ran for $seconds s, expected about 55.5"
echo "PASS full_show"
