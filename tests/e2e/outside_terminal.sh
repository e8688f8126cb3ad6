#!/usr/bin/env bash
# End to end: with standard output in a file kaxo writes nothing there, typed keys are not echoed,
# and ESC still ends it with status 0; SIGTERM ends it with the conventional status 143 and the
# terminal as it was.
source "$(dirname "$0")/common.bash" "$@"

start_session file "$(kaxo_command file "$WORK/alsa-null.conf" "$WORK/file.out")"
begin
sleep 2
tm send-keys -t file x y z
sleep 0.5
tm capture-pane -p -t file | grep '[xyz]' >/dev/null && fail "typed keys were echoed"
has_ended && fail "ended early"
tm send-keys -t file Escape
expect_ended_and_restored 0
[ ! -s "$WORK/file.out" ] || fail "kaxo wrote $(stat -c %s "$WORK/file.out") bytes into the file"

start_session term "$(kaxo_command term "$WORK/alsa-null.conf")"
begin
wait_for title_is_fps 20 || fail "no FPS title: '$(q '#{pane_title}')'"
kill -TERM "$(cat "$WORK/term.pid")"
expect_ended_and_restored 143
echo "PASS outside_terminal"
