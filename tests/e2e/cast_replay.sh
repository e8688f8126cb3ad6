#!/usr/bin/env bash
# End to end: Debian's asciinema plays back a whole-show recording made by kaxo-frame with
# `asciinema cat` (status 0), and the terminal it played into shows the show's last frame with the
# frame-rate title and the cursor given back.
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
echo "PASS cast_replay"
