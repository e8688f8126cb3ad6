#!/usr/bin/env bash
# End to end: music on a disk that stops answering (a FUSE file system whose looks and reads wait
# on request) holds up nothing. Stalled from the start, named or found in the current folder, the
# show starts at once; stalled mid-file while the music plays, it runs on. Either way ESC ends the
# process at once with the terminal given back, and a named file gets its line after the show.
source "$(dirname "$0")/common.bash" "$@"

if [ ! -e /dev/fuse ] || ! grep -qw fuse /proc/filesystems; then
    echo "SKIP: this kernel offers no FUSE (/dev/fuse or the fuse file system is missing)"
    exit 77
fi
/usr/bin/python3 -c 'import fusepy' 2>/dev/null || fail "python3-fusepy is missing (scripts/deps.sh test installs it)"

DISK="$WORK/disk"
STALL="$WORK/stall"
mkdir -p "$WORK/disk-source" "$DISK"
cp "$SOURCE_DIR/kaxo.mp3" "$WORK/disk-source/kaxo.mp3"
/usr/bin/python3 "$SOURCE_DIR/tests/e2e/stalling_fs.py" "$WORK/disk-source" "$DISK" "$STALL" \
    >"$WORK/fs.log" 2>&1 &
FS_PID=$!
unmount() {
    rm -f "$STALL"  # lets every waiting read return, so that its reader ends
    fusermount -u "$DISK" 2>/dev/null || fusermount -uz "$DISK" 2>/dev/null || true
    kill "$FS_PID" 2>/dev/null || true
    wait "$FS_PID" 2>/dev/null || true
    cleanup
}
trap unmount EXIT
mounted() { [ -f "$DISK/kaxo.mp3" ]; }
wait_for mounted 10 || fail "the FUSE file system did not mount: $(cat "$WORK/fs.log")"

# Case: name, where kaxo starts, what STALL holds ("" for everything), --music or "".
cases=(
    "named-from-start|$WORK/run||$DISK/kaxo.mp3"
    "found-from-start|$DISK|||"
    "named-mid-file|$WORK/run|400000|$DISK/kaxo.mp3"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name folder stall_from music <<<"$entry"
    printf '%s' "$stall_from" > "$STALL"
    args=()
    [ -n "$music" ] && args=(--music "$music")
    start_session "$name" "cd '$folder' && $(kaxo_command "$name" "$WORK/alsa-null.conf" "" "${args[@]}")"
    begin
    wait_for title_is_fps 3 || fail "$name: no FPS title within 3 s: '$(q '#{pane_title}')'"
    sleep 1.5  # the reader is now waiting on the disk
    has_ended && fail "$name: the show ended early"
    sent=$(date +%s.%N)
    tm send-keys -t "$name" Escape
    wait_for has_ended 3 || fail "$name: the process waited on the disk after ESC"
    took=$(awk -v a="$sent" -v b="$(cat "$WORK/$name.end")" 'BEGIN { printf "%.2f", b - a }')
    awk -v t="$took" 'BEGIN { exit !(t < 1.0) }' || fail "$name: ESC took $took s to end the process"
    expect_ended_and_restored 0
    if [ -n "$music" ] && [ -z "$stall_from" ]; then
        tm capture-pane -p -J -t "$name" | grep -F "kaxo: could not play '$music': the disk did not answer" >/dev/null ||
            fail "$name: no line about the music after the show"
    fi
    rm -f "$STALL"
done

# A stalled disk does not take SIGTERM away either.
: > "$STALL"
start_session term "$(kaxo_command term "$WORK/alsa-null.conf" "" --music "$DISK/kaxo.mp3")"
begin
wait_for title_is_fps 3 || fail "term: no FPS title within 3 s"
kill -TERM "$(cat "$WORK/term.pid")"
wait_for has_ended 3 || fail "term: SIGTERM did not end the process"
expect_ended_and_restored 143
echo "PASS stalled_disk"
