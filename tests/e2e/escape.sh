#!/usr/bin/env bash
# End to end: while kaxo runs the pane title reads FPS= and four digits and the screen is taken;
# arrow and function keys and a resize don't end it; ESC ends it at once with status 0 and the
# terminal as it was.
source "$(dirname "$0")/common.bash" "$@"

start_session esc "$(kaxo_command esc "$WORK/alsa-null.conf")"
begin
wait_for title_is_fps 20 || fail "no FPS title: '$(q '#{pane_title}')'"
[ "$(q '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"
[ "$(q '#{cursor_flag}')" = 0 ] || fail "cursor not hidden"

# The picture: 50 rows of 80 cells with colours.
screen=$(tm capture-pane -p -e -N -t esc)
[ "$(printf '%s\n' "$screen" | wc -l)" -eq 50 ] || fail "capture has $(printf '%s\n' "$screen" | wc -l) rows"
[[ $screen == *$'\e['* ]] || fail "no colours on screen"

tm send-keys -t esc Up Down Left Right F1 F5 Home PageDown
tm resize-window -t esc -x 60 -y 30
sleep 1
tm resize-window -t esc -x 80 -y 50
sleep 1
has_ended && fail "a key sequence or a resize ended the show"
title_is_fps || fail "no FPS title after keys: '$(q '#{pane_title}')'"

tm send-keys -t esc Escape
expect_ended_and_restored 0
echo "PASS escape"
