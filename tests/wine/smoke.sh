#!/usr/bin/env bash
# Wine smoke test of kaxo.exe in a detached 80 x 50 tmux session: the exe imports only system
# DLLs, the frames match kaxo-frame, the title shows the frame rate, the music plays through MCI
# into a null ALSA device, the show ends by itself with status 0, ESC ends it with status 0 while
# the music plays, the 1 ms timer period is asked for and given back, the picture is right
# whatever the console's code page, the user's screen buffer and title are given back, Ctrl+C
# leaves the cursor shown, and with no sound device it still runs.
# Everything wine writes stays in a temporary folder.
# Usage: tests/wine/smoke.sh <kaxo.exe> <kaxo-frame> <source-dir>
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 <kaxo.exe> <kaxo-frame> <source-dir>" >&2
  exit 2
fi
exe=$(realpath "$1")
frame_tool=$(realpath "$2")
source_dir=$(realpath "$3")

# Show times (after the first frame-rate title) at which the picture is compared.
readonly capture_times=(4 20 42)
readonly min_matching_rows=48     # of 50; a row being redrawn at the capture may be mixed
# The first rate title is seen a little after the show starts (up to a second or so under wine),
# and a frame is shown a little after it is drawn: the first picture's show time is searched
# from search_before seconds before the time since that title to search_first_after after it;
# later pictures within search_known of the offset the first match gave.
readonly search_before=0.5
readonly search_first_after=2.5
readonly search_known=0.5
show_offset=""
# Ten seconds of 44.1 kHz 16-bit stereo: the music was decoded and played, not just opened.
readonly min_music_bytes=1764000
readonly first_start_limit=120   # seconds; a new wine prefix takes a while to set up
readonly show_seconds=55
readonly exit_allowance=10      # seconds after the last frame for the pause and wine's exit

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kaxo-wine.XXXXXX")
sock=$tmp/tmux.sock
mkdir -p "$tmp/home" "$tmp/run" "$tmp/work"
chmod 700 "$tmp/run"
touch "$tmp/started"

# tmux on the test's own socket; -u: the pane's text is UTF-8 whatever the caller's locale.
tm() { tmux -u -S "$sock" "$@"; }

cleanup() {
  tm kill-server 2>/dev/null || true
  env -i PATH=/usr/bin:/bin WINEPREFIX="$tmp/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  for log in "$tmp"/*.stderr; do
    [ -s "$log" ] && { echo "--- $(basename "$log"):" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# Starts a wine command in its own tmux session, in the work folder: the words are VAR=value
# settings for its environment, then the command line after "wine" (already quoted for sh).
# The pane stays open after wine has ended, so that what wine left on the terminal can be read.
launch_wine() {
  local name=$1
  shift
  local command
  command="cd $(printf %q "$tmp/work") && env -i PATH=/usr/local/bin:/usr/bin:/bin TERM=\"\$TERM\" LANG=C.UTF-8"
  command+=" HOME=$(printf %q "$tmp/home") WINEPREFIX=$(printf %q "$tmp/prefix")"
  command+=" XDG_RUNTIME_DIR=$(printf %q "$tmp/run") WINEDEBUG=-all $*"
  command+=" 2>>$(printf %q "$tmp/$name.stderr");"
  command+=" echo \$? >$(printf %q "$tmp/$name.status"); exec sleep 3600"
  tm new-session -d -s "$name" -x 80 -y 50 "$command"
}

# Runs a wine command to its end, in the test's prefix, with no terminal.
run_wine() {
  env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$tmp/home" WINEPREFIX="$tmp/prefix" \
    XDG_RUNTIME_DIR="$tmp/run" WINEDEBUG=-all wine "$@" </dev/null >/dev/null 2>>"$tmp/wine.stderr"
}

# Starts kaxo.exe in its own tmux session; extra VAR=value words go into its environment.
launch() {
  local name=$1
  shift
  launch_wine "$name" "$@" wine "$(printf %q "$exe")"
}

# Starts a cmd.exe command line (kaxo.exe and console_probe.exe are in its current folder).
launch_cmd() {
  launch_wine "$1" wine cmd /c "$(printf %q "$2")"
}

title_of() { tm display-message -p -t "$1" '#{pane_title}' 2>/dev/null || true; }

# Waits until the title shows "FPS=" and four digits; prints the moment it was first seen.
wait_for_rate_title() {
  local name=$1 limit=$2 start
  start=$(now)
  while :; do
    [[ $(title_of "$name") =~ ^FPS=[0-9]{4}$ ]] && { now; return 0; }
    [ -e "$tmp/$name.status" ] && fail "$name: kaxo.exe ended before showing a frame rate"
    [ "$(awk -v s="$(since "$start")" -v l="$limit" 'BEGIN { print (s > l) }')" = 1 ] &&
      fail "$name: no \"FPS=dddd\" title after ${limit}s (title: '$(title_of "$name")')"
    sleep 0.05
  done
}

# Waits up to limit seconds for the exit status; prints it.
wait_for_status() {
  local name=$1 limit=$2 start
  start=$(now)
  until [ -s "$tmp/$name.status" ]; do
    [ "$(awk -v s="$(since "$start")" -v l="$limit" 'BEGIN { print (s > l) }')" = 1 ] &&
      fail "$name: kaxo.exe still running after ${limit}s"
    sleep 0.1
  done
  cat "$tmp/$name.status"
}

# The pane must show kaxo-frame's frames. The show's clock counts whole milliseconds and the
# picture changes from one millisecond to the next, so every millisecond around the estimated
# show time is a candidate. A capture may catch the console in the middle of a redraw, with the
# rows above from one frame and those below from the one before, so each row must equal that
# row of some candidate frame; three captures are taken a moment apart and the best one counts.
check_picture() {
  local name=$1 first_title=$2 i
  local captures=() elapsed=()
  for i in 1 2 3; do
    [ -e "$tmp/$name.status" ] && fail "$name: kaxo.exe ended before the picture could be captured"
    elapsed+=("$(since "$first_title")")
    tm capture-pane -p -N -t "$name" | iconv -c -f UTF-8 -t CP437 >"$tmp/$name.capture$i"
    captures+=("$tmp/$name.capture$i")
    sleep 0.15
  done
  # Until a picture has matched, the show's clock is only known to be a little ahead of the
  # first rate title; after that, the offset the match gave is used.
  local lo hi times result
  if [ -z "$show_offset" ]; then lo=-$search_before hi=$search_first_after; else
    lo=$(awk -v o="$show_offset" -v w="$search_known" 'BEGIN { print o - w }')
    hi=$(awk -v o="$show_offset" -v w="$search_known" 'BEGIN { print o + w }')
  fi
  times=$(awk -v from="${elapsed[0]}" -v to="${elapsed[2]}" -v last="$show_seconds" -v lo="$lo" -v hi="$hi" 'BEGIN {
    for (ms = int((from + lo) * 1000); ms <= int((to + hi) * 1000); ms++)
      if (ms >= 0 && ms <= last * 1000) printf "%.3f ", ms / 1000 }')
  # kaxo-frame's cells are "CCAA" (character, attribute); only the characters are compared,
  # cell by cell, giving up on a row at its first difference.
  # shellcheck disable=SC2086  # one argument per candidate time
  result=$("$frame_tool" --cells $times | LC_ALL=C awk -v files="${captures[*]}" -v times="$times" '
    BEGIN {
      for (i = 1; i < 256; i++) hex[sprintf("%c", i)] = sprintf("%02x", i)
      n = split(files, file, " ")
      for (k = 1; k <= n; k++)
        for (r = 0; r < 50 && (getline line < file[k]) > 0; r++) {
          codes = ""
          for (c = 1; c <= 80; c++) codes = codes (c <= length(line) ? hex[substr(line, c, 1)] : "??")
          shown[k, r] = codes
        }
      split(times, at, " ")
    }
    {
      r = (NR - 1) % 50; f = int((NR - 1) / 50)
      for (k = 1; k <= n; k++) {
        if ((k, r) in matched) continue
        row = shown[k, r]
        for (c = 0; c < 80; c++) if (substr($0, c * 5 + 1, 2) != substr(row, c * 2 + 1, 2)) break
        if (c == 80) { matched[k, r] = 1; rows[k]++; votes[k, f]++ }
      }
    }
    END {
      best = 0
      for (k = 1; k <= n; k++) if (rows[k] + 0 >= rows[best] + 0) best = k
      most = 0
      for (key in votes) {
        split(key, kf, SUBSEP)
        if (kf[1] == best && votes[key] > most) { most = votes[key]; when = at[kf[2] + 1] }
      }
      printf "%d %d %s", rows[best] + 0, best, when
    }')
  local matched which at
  read -r matched which at <<<"$result"
  echo "$name: capture $which of 3, ${elapsed[which - 1]}s after the first rate title: $matched of 50 rows are kaxo-frame's (most of them its frame at ${at:-no time}${at:+ s})"
  if [ "$matched" -lt "$min_matching_rows" ]; then
    head -n 5 "$tmp/$name.capture1" >&2
    fail "$name: the pane does not show kaxo's frames"
  fi
  show_offset=$(awk -v a="$at" -v e="${elapsed[which - 1]}" 'BEGIN { printf "%.3f", a - e }')
}

file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# The exe must run on a bare Windows: it may import only these system DLLs.
readonly allowed_dlls="KERNEL32.dll msvcrt.dll USER32.dll WINMM.dll"
while read -r dll; do
  [[ " $allowed_dlls " == *" $dll "* ]] || fail "imports: kaxo.exe needs $dll (allowed: $allowed_dlls)"
done < <(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ { print $3 }')
echo "imports: only $allowed_dlls"

# The runs under cmd.exe find kaxo.exe and the console probe in their current folder.
cp "$exe" "$tmp/work/kaxo.exe"
x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -Wpedantic -Werror -static \
  -o "$tmp/work/console_probe.exe" "$source_dir/tests/wine/console_probe.cpp" ||
  fail "the console probe does not build"

# Run 1: the whole show, with the music played into ALSA's null device through a file tap.
music=no
if [ -f "$source_dir/kaxo.mp3" ]; then
  cp "$source_dir/kaxo.mp3" "$tmp/work/"
  music=yes
  printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' "$tmp/samples.raw" >"$tmp/home/.asoundrc"
else
  echo "show: no kaxo.mp3 in $source_dir, the music check is skipped"
fi
launch show
first=$(wait_for_rate_title show "$first_start_limit")
echo "show: title reads $(title_of show)"
for at in "${capture_times[@]}"; do
  sleep "$(awk -v a="$at" -v e="$(since "$first")" 'BEGIN { d = a - e; printf "%.2f", (d > 0 ? d : 0) }')"
  check_picture show "$first"
done
status=$(wait_for_status show 30)
ran=$(awk -v e="$(since "$first")" -v o="$show_offset" 'BEGIN { printf "%.2f", e + o }')
echo "show: ended by itself at ${ran}s of show time, status $status"
[ "$status" = 0 ] || fail "show: exit status $status"
# The last frame comes at 55 s; the final pause, closing the music and wine's exit follow.
[ "$(awk -v r="$ran" -v s="$show_seconds" -v l="$exit_allowance" 'BEGIN { print (r > s && r < s + l) }')" = 1 ] ||
  fail "show: ended at ${ran}s of show time, expected soon after ${show_seconds}s"
if [ "$music" = yes ]; then
  samples=$(file_size "$tmp/samples.raw")
  [ "$samples" -ge "$min_music_bytes" ] || fail "show: only $samples bytes of music reached the ALSA device"
  echo "show: the music played through MCI ($samples bytes of samples reached the ALSA device)"
fi

# Run 2: ESC while the music plays; letters and arrow keys before it are ignored. A relay trace
# of the timer period calls shows that the clock asks for the 1 ms period before the show and
# gives it back at the end (wine's timer is always that fine, so the picture can't show it).
run_wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d 'winmm.timeBeginPeriod;winmm.timeEndPeriod' /f || fail "the relay trace can't be set up"
launch quit WINEDEBUG=+relay
wait_for_rate_title quit 60 >/dev/null
tm send-keys -t quit a Up
sleep 1
[ ! -e "$tmp/quit.status" ] || fail "quit: a letter or an arrow key ended the show"
tm send-keys -t quit Escape
status=$(wait_for_status quit 5)
echo "quit: one ESC ended it with status $status"
[ "$status" = 0 ] || fail "quit: exit status $status after ESC"
periods=$(grep -Eo 'Call winmm\.time(Begin|End)Period\([0-9a-f]+\)' "$tmp/quit.stderr" | tr '\n' ' ' || true)
[ "$periods" = "Call winmm.timeBeginPeriod(00000001) Call winmm.timeEndPeriod(00000001) " ] ||
  fail "quit: the timer period calls were '$periods', expected a 1 ms period asked for and given back"
echo "quit: the 1 ms timer period was asked for and given back"

# Run 3: the console's code page must not change the picture: the cells are Unicode, not bytes
# in whatever code page the console has.
readonly code_pages=(65001 866 932)
# True when the run's wine process died of a page fault, as wine reports it on stderr. Seen once in
# about 25 starts, at an address inside a wine library rather than kaxo.exe's image, and not again
# since; such a run is tried once more, and said so, rather than failing the check of the picture.
wine_faulted() { grep -q 'Unhandled page fault' "$tmp/$1.stderr" 2>/dev/null; }
for page in "${code_pages[@]}"; do
  launch_cmd "cp$page" "chcp $page>nul&& kaxo.exe"
  first=$(wait_for_rate_title "cp$page" 60)
  sleep 3
  if [ -e "$tmp/cp$page.status" ] && wine_faulted "cp$page"; then
    echo "cp$page: wine faulted ($(grep -o 'at address [0-9A-F]*' "$tmp/cp$page.stderr" | head -1)); trying once more"
    mv "$tmp/cp$page.stderr" "$tmp/cp$page.first-try.log"
    tm kill-session -t "cp$page"
    rm -f "$tmp/cp$page.status"
    launch_cmd "cp$page" "chcp $page>nul&& kaxo.exe"
    first=$(wait_for_rate_title "cp$page" 60)
  fi
  sleep "$(awk -v e="$(since "$first")" 'BEGIN { d = 3 - e; printf "%.2f", (d > 0 ? d : 0) }')"
  show_offset=""
  check_picture "cp$page" "$first"
  tm send-keys -t "cp$page" Escape
  status=$(wait_for_status "cp$page" 5)
  [ "$status" = 0 ] || fail "cp$page: exit status $status after ESC"
done

# Run 4: the show draws in a screen buffer of its own. After it, the buffer that was shown before
# must be the active one again with the user's text and a visible cursor (the console probe reads
# it back; wine does not repaint the terminal from it), and the title must be the one found.
readonly user_text=KAXO-USER-TEXT user_title=KAXO-USER-TITLE
launch_cmd buffer "title $user_title&& echo $user_text&& kaxo.exe&& console_probe.exe $user_text"
wait_for_rate_title buffer 60 >/dev/null
tm send-keys -t buffer Escape
status=$(wait_for_status buffer 10)
grep -h "console_probe:" "$tmp/buffer.stderr" || true
[ "$status" = 0 ] || fail "buffer: the user's screen buffer was not given back (status $status)"
[ "$(title_of buffer)" = "$user_title" ] || fail "buffer: the title was left at '$(title_of buffer)'"
echo "buffer: the user's buffer, cursor and title were given back"

# Run 5: Ctrl+C while the music plays ends the show cleanly, with the status Windows gives a
# program ended by Ctrl+C (0xC000013A, which wine hands on as its low byte), and leaves the
# cursor shown.
readonly interrupted_status=58
launch interrupt
wait_for_rate_title interrupt 60 >/dev/null
sleep 1
tm send-keys -t interrupt C-c
status=$(wait_for_status interrupt 5)
cursor=$(tm display-message -p -t interrupt '#{cursor_flag}')
echo "interrupt: Ctrl+C ended it with status $status, cursor flag $cursor"
[ "$cursor" = 1 ] || fail "interrupt: Ctrl+C left the cursor hidden"
[ "$status" = "$interrupted_status" ] || fail "interrupt: exit status $status after Ctrl+C, expected $interrupted_status"

# Run 6: no sound device (wine's audio drivers disabled). The error box must not block a
# headless run, and ESC still ends it with status 0.
rm -f "$tmp/home/.asoundrc"
launch silent "WINEDLLOVERRIDES=winealsa.drv,winepulse.drv,wineoss.drv="
wait_for_rate_title silent 60 >/dev/null
echo "silent: title reads $(title_of silent) with no sound device"
tm send-keys -t silent Escape
status=$(wait_for_status silent 5)
echo "silent: ESC ended it with status $status"
[ "$status" = 0 ] || fail "silent: exit status $status after ESC"

# Nothing of wine's may have gone into the real home folder.
if [ -n "${HOME:-}" ] && [ -d "$HOME" ]; then
  leaked=$(find "$HOME" -maxdepth 4 -newer "$tmp/started" \( -iname '*wine*' -o -name '.asoundrc' \) 2>/dev/null | head -n 5)
  [ -z "$leaked" ] || fail "wine wrote into the real home folder: $leaked"
fi
echo "PASS"
