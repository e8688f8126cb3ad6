#!/usr/bin/env bash
# End to end: no music file can hold up the show. A FIFO with no writer, a link to /dev/zero and
# 16 MB of zeros named kaxo.mp3 each show the FPS title within 2 s; ESC then ends the show.
source "$(dirname "$0")/common.bash" "$@"

for case in fifo zero-device zeros; do
    dir="$WORK/$case"
    mkdir -p "$dir"
    case $case in
        fifo) mkfifo "$dir/kaxo.mp3" ;;
        zero-device) ln -s /dev/zero "$dir/kaxo.mp3" ;;
        zeros) head -c 16M /dev/zero > "$dir/kaxo.mp3" ;;
    esac
    start_session "$case" "cd '$dir' && $(kaxo_command "$case" "$WORK/alsa-null.conf")"
    begin
    wait_for title_is_fps 2 || fail "$case: no FPS title within 2 s: '$(q '#{pane_title}')'"
    tm send-keys -t "$case" Escape
    expect_ended_and_restored 0
done
echo "PASS music_startup"
