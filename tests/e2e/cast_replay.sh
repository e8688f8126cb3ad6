#!/usr/bin/env bash
# End to end: Debian's asciinema plays back whole-show recordings made by kaxo-frame. `asciinema cat`
# of a cell-view recording (status 0) leaves the terminal showing the show's last frame with the
# frame-rate title and the cursor given back; `asciinema play` of a block-view recording made for
# 80 x 24, as the README offers it, fills an 80 x 24 terminal without scrolling or stray cells.
source "$(dirname "$0")/common.bash" "$@"

"$KAXO_FRAME" --cast "$WORK/show.cast" --fps 2 || fail "kaxo-frame --cast failed"
start_session cast "sh -c 'asciinema cat \"\$0\" > /dev/tty; echo \$? > \"\$0.status\"; exec sleep 3600' '$WORK/show.cast'"
wait_for "[ -f '$WORK/show.cast.status' ]" 60 || fail "asciinema cat did not finish"
status=$(cat "$WORK/show.cast.status")
[ "$status" = 0 ] || fail "asciinema cat exited with $status"
[ "$(q '#{pane_title}')" = "FPS=0002" ] || fail "title '$(q '#{pane_title}')', expected FPS=0002"
[ "$(q '#{cursor_flag}')" = 1 ] || fail "cursor still hidden"
# The pane's characters are those of the frame at 55 s (the shade characters are ASCII and é).
"$KAXO_FRAME" --cells 55 | awk '
    function hex(s) { return index("0123456789abcdef", substr(s, 1, 1)) * 16 + index("0123456789abcdef", substr(s, 2, 1)) - 17 }
    { line = ""; for (i = 1; i <= NF; i++) { c = hex(substr($i, 1, 2)); line = line (c == 130 ? "é" : sprintf("%c", c)) }
      sub(/ +$/, "", line); print line }' > "$WORK/expected"
tm capture-pane -p -t cast | sed 's/ *$//' | head -n 50 > "$WORK/pane"
cmp -s "$WORK/expected" "$WORK/pane" || fail "the pane differs from the frame at 55 s: $(diff "$WORK/expected" "$WORK/pane" | head -5)"

# Plays recording $2 (made for 80 x 24) into a new 80 x 24 session named $1, fast, and waits for the end.
play_at_80x24() {
    start_session "$1" "sh -c 'while [ ! -e \"\$0.go\" ]; do sleep 0.05; done; asciinema play -s 50 \"\$0\"; echo \$? > \"\$0.status\"; exec sleep 3600' '$2'"
    tm resize-window -t "$1" -x 80 -y 24
    touch "$2.go"
    wait_for "[ -f '$2.status' ]" 60 || fail "asciinema play did not finish"
    [ "$(cat "$2.status")" = 0 ] || fail "asciinema play exited with $(cat "$2.status")"
}
"$KAXO_FRAME" --cast "$WORK/small.cast" --view blocks --fps 2 --size 80x24 || fail "kaxo-frame --cast --size failed"
head -n 1 "$WORK/small.cast" | grep -q '"width": 80, "height": 24,' || fail "header: $(head -c 60 "$WORK/small.cast")"
play_at_80x24 small "$WORK/small.cast"
[ "$(q '#{window_width}x#{window_height}')" = 80x24 ] || fail "the pane is $(q '#{window_width}x#{window_height}')"
[ "$(q '#{history_size}')" = 0 ] || fail "the replay scrolled $(q '#{history_size}') lines off the top"
[ "$(q '#{cursor_flag} #{cursor_y}')" = "1 23" ] || fail "cursor '$(q '#{cursor_flag} #{cursor_y}')', expected shown on the last row"
# Every cell is a cell of the picture, rows 1 to 48, in explicit colours: a half block, or a
# space or full block where both halves have one colour (see cell_map.pl); nothing default or stray.
tm capture-pane -p -e -N -t small | perl "$SOURCE_DIR/tests/e2e/cell_map.pl" > "$WORK/small.map"
[ "$(grep -c -x -E '[HSB]{80}' "$WORK/small.map")" = 24 ] ||
    fail "rows that are not 80 picture cells: $(grep -v -x -n -E '[HSB]{80}' "$WORK/small.map" | head -3)"
# The colours of both halves of every cell match a recording of the same show at another frame
# rate, whose frames reach the last one by other changes: a recording that did not fit the terminal
# would go astray differently.
tm capture-pane -p -e -N -t small | perl "$SOURCE_DIR/tests/e2e/cell_map.pl" --halves > "$WORK/small.colours"
"$KAXO_FRAME" --cast "$WORK/other.cast" --view blocks --fps 3 --size 80x24 || fail "kaxo-frame --cast --fps 3 failed"
play_at_80x24 other "$WORK/other.cast"
tm capture-pane -p -e -N -t other | perl "$SOURCE_DIR/tests/e2e/cell_map.pl" --halves > "$WORK/other.colours"
cmp -s "$WORK/small.colours" "$WORK/other.colours" || fail "the last frame differs between two replays"
echo "PASS cast_replay"
