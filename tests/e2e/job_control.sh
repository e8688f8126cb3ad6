#!/usr/bin/env bash
# End to end under an interactive shell: a job in the background never takes the terminal, and
# `kill %1` ends it with the terminal as it was found. Cases: Ctrl+Z then `bg` then `kill %1`;
# Ctrl+Z then `kill %1`; started with `&`, then `fg` shows it and ESC ends it.
source "$(dirname "$0")/common.bash" "$@"

SESSION=jobs
start_session jobs "env -i PATH=/usr/bin:/bin TERM=screen PS1='$ ' bash --norc --noprofile -i"
tm send-keys -t jobs "cd '$WORK/run'" Enter

given_back() { [ "$(q '#{alternate_on}')" = 0 ] && [ "$(q '#{cursor_flag}')" = 1 ]; }
taken() { [ "$(q '#{alternate_on}')" = 1 ] && [ "$(q '#{cursor_flag}')" = 0 ]; }
screen_has() { tm capture-pane -p -t jobs | grep -F -- "$1" >/dev/null; }
# Runs a command line in the shell and waits until it has printed its marker (which the typed
# line itself does not show).
shell_runs() {
    local marker="done-$RANDOM$RANDOM"
    tm send-keys -t jobs "$1; printf 'done-%s\\n' ${marker#done-}" Enter
    wait_for "screen_has $marker" 10 || fail "the shell did not run: $1"
}
# Starts kaxo from the shell, its pid in $WORK/kaxo.pid; $1 is "" or " &".
start_kaxo() {
    rm -f "$WORK/kaxo.pid"
    tm send-keys -t jobs "ALSA_CONFIG_PATH='$WORK/alsa-null.conf' sh -c 'echo \$\$ > \"\$0\"; exec \"\$1\"' '$WORK/kaxo.pid' '$KAXO'$1" Enter
    wait_for "[ -s '$WORK/kaxo.pid' ]" 10 || fail "kaxo did not start"
}
# Ended: no such process, or one that has exited and waits for the shell to collect it. Under load
# bash sometimes reports a job killed while stopped as "Stopped" once more and collects it later;
# the process itself has ended by then.
kaxo_gone() {
    local state
    state=$(ps -o stat= -p "$(cat "$WORK/kaxo.pid")" 2>/dev/null) || return 0
    [[ -z $state || $state == Z* ]]
}
expect_gone_and_restored() {
    wait_for kaxo_gone 10 || fail "$1: kaxo still there"
    given_back || fail "$1: the terminal was not given back"
    shell_runs "stty -g > '$WORK/modes-after'"
    cmp -s "$WORK/modes-before" "$WORK/modes-after" || fail "$1: terminal modes not restored"
}

shell_runs "stty -g > '$WORK/modes-before'"

for case in "bg then kill" "kill while stopped"; do
    # A clean screen, so that the shell's "Stopped" below is this case's, not the last one's.
    shell_runs "clear"
    start_kaxo ""
    wait_for title_is_fps 20 || fail "$case: no FPS title"
    taken || fail "$case: the show did not take the terminal"
    tm send-keys -t jobs C-z
    wait_for given_back 10 || fail "$case: Ctrl+Z did not give the terminal back"
    wait_for "screen_has Stopped" 10 || fail "$case: the shell did not report the job stopped"
    if [ "$case" = "bg then kill" ]; then
        tm send-keys -t jobs "bg" Enter
        sleep 1.5
        kaxo_gone && fail "$case: kaxo ended on bg"
        given_back || fail "$case: the job took the terminal in the background"
        shell_runs "true"
    fi
    tm send-keys -t jobs "kill %1" Enter
    expect_gone_and_restored "$case"
done

case="started with &"
start_kaxo " &"
sleep 1.5
kaxo_gone && fail "$case: kaxo ended in the background"
given_back || fail "$case: the job took the terminal in the background"
shell_runs "true"
tm send-keys -t jobs "fg" Enter
wait_for taken 10 || fail "$case: fg did not show the show"
wait_for title_is_fps 10 || fail "$case: no FPS title after fg"
tm send-keys -t jobs Escape
wait_for kaxo_gone 5 || fail "$case: ESC did not end the show"
shell_runs "echo status=\$? > '$WORK/jobs.status'"
[ "$(cat "$WORK/jobs.status")" = "status=0" ] || fail "$case: $(cat "$WORK/jobs.status")"
expect_gone_and_restored "$case"
echo "PASS job_control"
