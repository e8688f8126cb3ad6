# End-to-end helpers, sourced by the tests/e2e/*.sh scripts: runs the real kaxo in a detached tmux
# session of 80 x 50 on a private tmux server, from a temporary folder that holds the music, with
# ALSA's default device routed by a configuration of the test's own.
# Usage in a script: source common.bash "$@"   (arguments: kaxo, kaxo-frame, source folder)
set -euo pipefail

KAXO=$(realpath "$1")
KAXO_FRAME=$(realpath "$2")
SOURCE_DIR=$(realpath "$3")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kaxo-e2e.XXXXXX")
SOCKET="$WORK/tmux.socket"
STARTUP_TITLE="Kaxo_rud by Velmarquin !  fullscreen = Alt + Entrer"

cleanup() {
    tmux -S "$SOCKET" kill-server >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/run"
if [ -f "$SOURCE_DIR/kaxo.mp3" ]; then
    ln -s "$SOURCE_DIR/kaxo.mp3" "$WORK/run/kaxo.mp3"
fi
printf 'pcm.!default { type null }\n' > "$WORK/alsa-null.conf"
printf 'pcm.!default { type hw card 31 device 0 }\n' > "$WORK/alsa-no-device.conf"

fail() {
    echo "FAIL: $*" >&2
    if tmux -S "$SOCKET" has-session 2>/dev/null; then
        echo "--- screen of session $SESSION ---" >&2
        tmux -S "$SOCKET" capture-pane -p -t "$SESSION" >&2 || true
    fi
    exit 1
}

# tmux on the private server.
tm() { tmux -S "$SOCKET" "$@"; }

# A format of the session's pane, e.g. q '#{pane_title}'.
q() { tm display-message -p -t "$SESSION" "$1"; }

# Starts a session named $1 whose pane runs shell command $2 (sh -c) in the run folder, 80 x 50.
start_session() {
    SESSION=$1
    if tm has-session 2>/dev/null; then
        tm new-session -d -x 80 -y 50 -s "$SESSION" -c "$WORK/run" "$2"
    else
        tm -f /dev/null new-session -d -x 80 -y 50 -s "$SESSION" -c "$WORK/run" "$2"
        tm set-option -g status off
    fi
}

# The pane command: waits for the go of `begin`, then runs kaxo between two readings of the terminal
# modes and of the clock, and keeps the pane open afterwards so its state can be read. Files land in
# $WORK/<name>.*: modes-before, modes-after, start, end, pid, status.
# Arguments: the session name, the ALSA configuration, optionally a file for standard output ("" for
# the terminal), then any arguments for kaxo.
cat > "$WORK/run-kaxo" <<'SCRIPT'
#!/bin/sh
w="$WORK/$1"
while [ ! -e "$w.go" ]; do sleep 0.05; done
stty -g > "$w.modes-before"
date +%s.%N > "$w.start"
alsa=$2
out=${3:-}
shift 2
[ $# -gt 0 ] && shift
if [ -n "$out" ]; then
    ALSA_CONFIG_PATH=$alsa sh -c 'echo $$ > "$0"; exec "$@"' "$w.pid" "$KAXO" "$@" > "$out"
else
    ALSA_CONFIG_PATH=$alsa sh -c 'echo $$ > "$0"; exec "$@"' "$w.pid" "$KAXO" "$@"
fi
echo $? > "$w.tmp"
date +%s.%N > "$w.end"
stty -g > "$w.modes-after"
mv "$w.tmp" "$w.status"
exec sleep 3600
SCRIPT
chmod +x "$WORK/run-kaxo"
kaxo_command() {
    printf 'env WORK=%q KAXO=%q %q %q %q %q' "$WORK" "$KAXO" "$WORK/run-kaxo" "$1" "$2" "${3:-}"
    [ $# -gt 3 ] && printf ' %q' "${@:4}"
    return 0
}

# Gives the pane a title of its own for kaxo to find and lets the pane command go on.
begin() {
    TITLE_BEFORE="title before kaxo"
    tm select-pane -t "$SESSION" -T "$TITLE_BEFORE"
    touch "$WORK/$SESSION.go"
}

# Waits up to $2 seconds until command $1 succeeds.
wait_for() {
    local what=$1 seconds=$2 i
    for ((i = 0; i < seconds * 10; i++)); do
        if eval "$what"; then return 0; fi
        sleep 0.1
    done
    return 1
}

title_is_fps() { [[ $(q '#{pane_title}') =~ ^FPS=[0-9]{4}$ ]]; }
has_ended() { [ -f "$WORK/$SESSION.status" ]; }

# Checks that kaxo of the current session ended with status $1 and left the terminal as it found it.
expect_ended_and_restored() {
    local want=$1
    wait_for has_ended 20 || fail "kaxo did not end"
    local status
    status=$(cat "$WORK/$SESSION.status")
    [ "$status" = "$want" ] || fail "exit status $status, expected $want"
    [ "$(q '#{alternate_on}')" = 0 ] || fail "alternate screen still on"
    [ "$(q '#{cursor_flag}')" = 1 ] || fail "cursor still hidden"
    cmp -s "$WORK/$SESSION.modes-before" "$WORK/$SESSION.modes-after" || fail "terminal modes not restored"
    [ "$(q '#{pane_title}')" = "$TITLE_BEFORE" ] || fail "title not restored: '$(q '#{pane_title}')'"
}
