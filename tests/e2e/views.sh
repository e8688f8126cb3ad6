#!/usr/bin/env bash
# End to end: the show fits the terminal, whose size it never asks to change. At 80 x 24 every cell
# is a half block, or a cell of one colour, in explicit colours, ESC ends the show cleanly,
# and one line afterwards says what size shows everything. At 200 x 60 the wide view fills the
# centred 160 x 50, the rest is black, and nothing is said afterwards.
source "$(dirname "$0")/common.bash" "$@"
# A UTF-8 locale for tmux and the show alike, whatever the machine's own.
export LC_ALL=C.UTF-8

# Starts session $1 of $2 x $3 cells with COLORTERM=$4 running the pane command $5.
start_sized_session() {
    SESSION=$1
    if tm has-session 2>/dev/null; then
        tm new-session -d -x "$2" -y "$3" -e COLORTERM="$4" -e LC_ALL=C.UTF-8 -s "$SESSION" -c "$WORK/run" "$5"
    else
        tm -f /dev/null new-session -d -x "$2" -y "$3" -e COLORTERM="$4" -e LC_ALL=C.UTF-8 -s "$SESSION" -c "$WORK/run" "$5"
        tm set-option -g status off
    fi
}

# One letter per cell of the pane (see cell_map.pl), one line per row.
cell_map() { tm capture-pane -p -e -N -t "$SESSION" | perl "$SOURCE_DIR/tests/e2e/cell_map.pl"; }

# --- 80 x 24, 16 colours ---
start_sized_session small 80 24 "" "$(kaxo_command small "$WORK/alsa-null.conf")"
begin
wait_for title_is_fps 20 || fail "no FPS title: '$(q '#{pane_title}')'"
[ "$(q '#{pane_width}x#{pane_height}')" = 80x24 ] || fail "pane is $(q '#{pane_width}x#{pane_height}')"
sleep 1
map=$(cell_map)
[ "$(printf '%s\n' "$map" | wc -l)" -eq 24 ] || fail "capture has $(printf '%s\n' "$map" | wc -l) rows"
other=$(printf '%s\n' "$map" | tr -d 'HSB\n')
[ -z "$other" ] || fail "not all cells are half blocks or cells of one colour in explicit colours: ${other:0:40}"
tm send-keys -t small Escape
expect_ended_and_restored 0
tm capture-pane -p -J -t small |
    grep -qE "^kaxo: part of the picture was not shown for [0-9]+\.[0-9] s \(the terminal had 80 x 24 cells; the block view needs 80 x 25\)\.$" ||
    fail "no line about the time and size after the show"

# --- 200 x 60, 24-bit colour ---
start_sized_session large 200 60 truecolor "$(kaxo_command large "$WORK/alsa-null.conf")"
# Everything kaxo writes to the terminal, to look for a request to resize it.
tm pipe-pane -t large "cat > '$WORK/large.out'"
begin
wait_for title_is_fps 20 || fail "no FPS title: '$(q '#{pane_title}')'"
sleep 1
[ "$(q '#{window_width}x#{window_height}')" = 200x60 ] || fail "window is $(q '#{window_width}x#{window_height}')"
map=$(cell_map)
[ "$(printf '%s\n' "$map" | wc -l)" -eq 60 ] || fail "capture has $(printf '%s\n' "$map" | wc -l) rows"
black=$(printf 'B%.0s' {1..200})
row=0
while IFS= read -r line; do
    if ((row < 5 || row >= 55)); then
        [ "$line" = "$black" ] || fail "row $row is not all black: $line"
    else
        [ "${line:0:20}${line:180:20}" = "${black:0:40}" ] || fail "row $row: sides not black: $line"
        [[ ${line:20:160} != *[DH]* ]] || fail "row $row: default colours or half blocks in the picture: $line"
        [[ ${line:20:160} == *P* ]] || fail "row $row: no picture: $line"
    fi
    row=$((row + 1))
done <<<"$map"
[[ $(printf '%s\n' "$map" | cut -c21 | tr -d '\n') == *P* ]] || fail "the picture does not reach column 20"
[[ $(printf '%s\n' "$map" | cut -c180 | tr -d '\n') == *P* ]] || fail "the picture does not reach column 179"
tm send-keys -t large Escape
expect_ended_and_restored 0
if tm capture-pane -p -t large | grep -q "kaxo:"; then fail "a line after the show though all was seen"; fi
if perl -0777 -ne 'exit(/\e\[8;\d*;\d*t/ ? 0 : 1)' "$WORK/large.out"; then
    fail "the terminal was asked to change its size"
fi
echo "PASS views"
