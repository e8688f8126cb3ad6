#!/usr/bin/env bash
# End to end: left alone, kaxo ends by itself about 55.5 s after it started (55 s of show and a
# half-second pause, after the start-up), with status 0 and the terminal as it was.
source "$(dirname "$0")/common.bash" "$@"

start_session full "$(kaxo_command full "$WORK/alsa-null.conf")"
begin
wait_for title_is_fps 20 || fail "no FPS title: '$(q '#{pane_title}')'"
wait_for has_ended 80 || fail "the show did not end by itself"
expect_ended_and_restored 0
seconds=$(echo "$(cat "$WORK/full.end") - $(cat "$WORK/full.start")" | bc)
echo "kaxo ran for $seconds s"
(( $(echo "$seconds >= 55.5 && $seconds < 62" | bc) )) || fail "ran for $seconds s, expected about 55.5"
echo "PASS full_show"
