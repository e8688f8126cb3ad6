#!/usr/bin/env bash
# End to end under an interactive shell: Ctrl+Z gives the terminal back while kaxo is stopped, fg
# takes it back and the show goes on; ESC then ends it with status 0.
source "$(dirname "$0")/common.bash" "$@"

SESSION=job
start_session job "env -i PATH=/usr/bin:/bin TERM=screen PS1='$ ' bash --norc --noprofile -i"
tm send-keys -t job "cd '$WORK/run' && ALSA_CONFIG_PATH='$WORK/alsa-null.conf' '$KAXO'" Enter
wait_for title_is_fps 20 || fail "no FPS title: '$(q '#{pane_title}')'"
[ "$(q '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"

tm send-keys -t job C-z
given_back() { [ "$(q '#{alternate_on}')" = 0 ] && [ "$(q '#{cursor_flag}')" = 1 ]; }
wait_for given_back 10 || fail "Ctrl+Z did not give the terminal back"
wait_for "tm capture-pane -p -t job | grep Stopped >/dev/null" 10 || fail "the shell did not report the job stopped"

tm send-keys -t job "fg" Enter
taken_back() { [ "$(q '#{alternate_on}')" = 1 ] && [ "$(q '#{cursor_flag}')" = 0 ]; }
wait_for taken_back 10 || fail "fg did not give the screen back to the show"
wait_for "tm capture-pane -p -t job | grep '[*/o3]' >/dev/null" 10 || fail "no picture after fg"

tm send-keys -t job Escape
wait_for given_back 10 || fail "ESC did not end the show after fg"
tm send-keys -t job "echo \$? > '$WORK/job.status'" Enter
wait_for has_ended 20 || fail "the shell did not take the next command"
[ "$(cat "$WORK/job.status")" = 0 ] || fail "exit status $(cat "$WORK/job.status")"
echo "PASS suspend"
