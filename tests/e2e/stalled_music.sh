#!/usr/bin/env bash
# End to end: ESC ends the show at once, terminal restored, while the music's playback is stuck in
# a write that never returns (ALSA's default device writes into a FIFO that is open but never
# read, as a sound device that has stopped taking sound).
source "$(dirname "$0")/common.bash" "$@"

mkfifo "$WORK/stall.fifo"
exec 3<>"$WORK/stall.fifo"  # a reader that never reads
printf 'pcm.!default { type file slave.pcm { type null } format "raw" file "%s" }\n' \
    "$WORK/stall.fifo" > "$WORK/alsa-stall.conf"

start_session stall "$(kaxo_command stall "$WORK/alsa-stall.conf")"
begin
wait_for title_is_fps 20 || fail "no FPS title: '$(q '#{pane_title}')'"
sleep 1  # the FIFO is full long before this
tm send-keys -t stall Escape
wait_for has_ended 3 || fail "ESC waited on the stalled music"
expect_ended_and_restored 0
echo "PASS stalled_music"
