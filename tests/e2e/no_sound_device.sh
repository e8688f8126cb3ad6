#!/usr/bin/env bash
# End to end: without a usable sound device kaxo shows a notice that says so and how to silence it;
# with no key the notice closes by itself and the show runs without sound. ESC on the notice ends
# kaxo with status 0 and the terminal as it was.
source "$(dirname "$0")/common.bash" "$@"

box_shown() { tm capture-pane -p -t "$SESSION" | grep "No sound" >/dev/null; }

start_session box "$(kaxo_command box "$WORK/alsa-no-device.conf")"
begin
wait_for box_shown 20 || fail "no notice"
shown_at=$(date +%s.%N)
screen=$(tm capture-pane -p -t box)
[[ $screen == *without\ sound* ]] || fail "the notice does not say the show goes on without sound"
[[ $screen == *--mute* ]] || fail "the notice does not say how to silence it"
[[ $screen == *BASS* || $screen == *DLL* ]] && fail "the notice names a library kaxo does not use"
[ "$(q '#{pane_title}')" = "$STARTUP_TITLE" ] || fail "title while the notice shows: '$(q '#{pane_title}')'"

wait_for title_is_fps 10 || fail "the notice did not close by itself: '$(q '#{pane_title}')'"
waited=$(awk -v a="$shown_at" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
awk -v w="$waited" 'BEGIN { exit !(w >= 2.5) }' || fail "the notice closed after only $waited s"
box_shown && fail "the notice stayed on screen"
has_ended && fail "the show ended early"
tm send-keys -t box Escape
expect_ended_and_restored 0

start_session box-esc "$(kaxo_command box-esc "$WORK/alsa-no-device.conf")"
begin
wait_for box_shown 20 || fail "no notice"
tm send-keys -t box-esc Escape
expect_ended_and_restored 0
echo "PASS no_sound_device"
