#!/usr/bin/env bash
# End to end: without a usable sound device kaxo shows the "Incorrect BASS.DLL" box and waits; an
# arrow key leaves it open, Enter closes it and the show runs without sound; ESC ends it.
source "$(dirname "$0")/common.bash" "$@"

start_session box "$(kaxo_command box "$WORK/alsa-no-device.conf")"
begin
box_shown() { tm capture-pane -p -t box | grep "Incorrect BASS.DLL" >/dev/null; }
wait_for box_shown 20 || fail "no message box"
tm capture-pane -p -t box | grep "without" >/dev/null || fail "the box does not say the show goes on without sound"
[ "$(q '#{pane_title}')" = "$STARTUP_TITLE" ] || fail "title while the box waits: '$(q '#{pane_title}')'"

tm send-keys -t box Up
sleep 1
box_shown || fail "an arrow key closed the box"
title_is_fps && fail "the show started while the box was open"

tm send-keys -t box Enter
wait_for title_is_fps 20 || fail "no FPS title after the box closed: '$(q '#{pane_title}')'"
box_shown && fail "the box stayed on screen"
has_ended && fail "the show ended early"

tm send-keys -t box Escape
expect_ended_and_restored 0
echo "PASS no_sound_device"
