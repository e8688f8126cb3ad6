#!/usr/bin/env bash
# End to end: --help and --version print and end at once, starting nothing; a bad option or a
# missing --music file is named in one line with the usage after it, and kaxo ends with status 2;
# --mute plays no sound, touches no sound device and shows no notice.
source "$(dirname "$0")/common.bash" "$@"

played="$WORK/played.raw"
printf 'pcm.!default { type file slave.pcm { type null } format "raw" file "%s" }\n' "$played" > "$WORK/alsa-file.conf"

# Each: the arguments, the status, and a text that standard output must hold.
check_quick() {
    local name=$1 want_status=$2 want_text=$3
    shift 3
    start_session "$name" "$(kaxo_command "$name" "$WORK/alsa-file.conf" "$WORK/$name.out" "$@")"
    begin
    wait_for has_ended 5 || fail "$name: kaxo $* did not end at once"
    [ "$(cat "$WORK/$name.status")" = "$want_status" ] || fail "$name: status $(cat "$WORK/$name.status")"
    grep -F -e "$want_text" "$WORK/$name.out" >/dev/null || fail "$name: no '$want_text' in: $(cat "$WORK/$name.out")"
    [ "$(q '#{alternate_on}')" = 0 ] || fail "$name: alternate screen on"
    [ "$(q '#{pane_title}')" = "$TITLE_BEFORE" ] || fail "$name: the title changed"
    cmp -s "$WORK/$name.modes-before" "$WORK/$name.modes-after" || fail "$name: terminal modes changed"
    [ ! -e "$played" ] || fail "$name: a sound device was opened"
    if grep -q $'\e' "$WORK/$name.out"; then fail "$name: escape sequences in the output"; fi
}

check_quick help 0 "Usage: kaxo" --help
check_quick short-help 0 "--music FILE" -h --loop
check_quick version 0 "kaxo 1.0.0" --version

# Bad input: one line naming it and the usage, on standard error, nothing on standard output, and
# nothing started; names and values are shown escaped, so none of them reaches the terminal as a
# command (the title and the clipboard stay as they were).
check_bad() {
    local name=$1 message=$2
    shift 2
    start_session "$name" "$(kaxo_command "$name" "$WORK/alsa-file.conf" "$WORK/$name.out" "$@")"
    begin
    wait_for has_ended 5 || fail "$name: did not end at once"
    [ "$(cat "$WORK/$name.status")" = 2 ] || fail "$name: status $(cat "$WORK/$name.status")"
    [ ! -s "$WORK/$name.out" ] || fail "$name: wrote to standard output"
    local screen
    screen=$(tm capture-pane -p -J -t "$name")  # -J: a long message wraps
    [[ $screen == *"$message"* ]] || fail "$name: no message '$message': $screen"
    [[ $screen == *"Usage: kaxo"* ]] || fail "$name: no usage"
    [ "$(q '#{alternate_on}')" = 0 ] || fail "$name: alternate screen on"
    [ "$(q '#{pane_title}')" = "$TITLE_BEFORE" ] || fail "$name: the title changed to '$(q '#{pane_title}')'"
    [ -z "$(tm list-buffers)" ] || fail "$name: the clipboard was written: $(tm list-buffers)"
    [ ! -e "$played" ] || fail "$name: a sound device was opened"
}

check_bad bad-fps "kaxo: bad value '0' for option '--fps'" --fps 0
check_bad bad-option "kaxo: unknown option '--fast'" --mute --fast
check_bad no-music "kaxo: no music file at '$WORK/none.mp3'" --music "$WORK/none.mp3"
tm set-option -g set-clipboard on
crafted=$'x\e]2;PWNED\a\e]52;c;ZWNobyBwd25lZA==\a'
shown='x\033]2;PWNED\a\033]52;c;ZWNobyBwd25lZA==\a'
check_bad crafted-music "kaxo: no music file at '$WORK/$shown.mp3'" --music "$WORK/$crafted.mp3"
check_bad crafted-argument "kaxo: unexpected argument '$shown'" --mute "$crafted"
check_bad crafted-value "kaxo: bad value '$shown' for option '--view'" --view "$crafted"

# --mute where no sound device works: no notice, the show starts at once.
box_seen=0
start_session mute "$(kaxo_command mute "$WORK/alsa-no-device.conf" "" --mute)"
begin
for ((i = 0; i < 30; i++)); do
    if tm capture-pane -p -t mute | grep "No sound" >/dev/null; then box_seen=1; fi
    title_is_fps && break
    sleep 0.1
done
[ $box_seen = 0 ] || fail "mute: the notice was shown"
title_is_fps || fail "mute: the show did not start within 3 s"

# --mute where a sound device works: it is never opened.
start_session mute-file "$(kaxo_command mute-file "$WORK/alsa-file.conf" "" --mute)"
begin
wait_for title_is_fps 20 || fail "mute-file: no FPS title"
sleep 2
[ ! -e "$played" ] || fail "mute-file: the sound device was opened"
tm send-keys -t mute-file Escape
expect_ended_and_restored 0
SESSION=mute
tm send-keys -t mute Escape
expect_ended_and_restored 0
echo "PASS command_line"
