#!/usr/bin/env bash
# Install: a build configured for a temporary prefix installs the programs, the music and the
# manual page there; the installed kaxo, started from an unrelated folder, finds and plays the
# installed music (heard through an ALSA file device); so does one installed with a prefix chosen
# at install time, and that one moved; the manual page renders without warnings.
source "$(dirname "$0")/common.bash" "$@"

PREFIX="$WORK/prefix with space"
BUILD="$WORK/build"
# The data folder is compiled in, so the programs are built for this prefix. Debug compiles fastest.
cmake -S "$SOURCE_DIR" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DKAXO_TESTS=OFF -DKAXO_TOOLS=OFF \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; fail "configure"; }
cmake --build "$BUILD" -j 2 --target kaxo kaxo-frame >>"$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; fail "build"; }
echo "built in ${SECONDS}s"
cmake --install "$BUILD" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "install"; }

for file in bin/kaxo bin/kaxo-frame share/kaxo/kaxo.mp3 share/man/man6/kaxo.6; do
    [ -f "$PREFIX/$file" ] || fail "not installed: $file"
done
[ -x "$PREFIX/bin/kaxo" ] || fail "kaxo is not executable"
cmp -s "$PREFIX/share/kaxo/kaxo.mp3" "$SOURCE_DIR/kaxo.mp3" || fail "the installed music differs"

# The manual page: renders without a warning and documents every option, the files and statuses.
warnings=$(MANWIDTH=80 man --warnings -l "$PREFIX/share/man/man6/kaxo.6" 2>&1 >"$WORK/man.txt") || fail "man failed"
[ -z "$warnings" ] || fail "man warnings: $warnings"
for word in --help --version --view --colours --colors --mute --music --loop --start --fps ESC COLORTERM \
            "$PREFIX/share/kaxo/kaxo.mp3" "EXIT STATUS" "kaxo 1.0.0"; do
    grep -F -e "$word" "$WORK/man.txt" >/dev/null || fail "the manual page does not mention $word"
done

# Plays the installed kaxo $1 from an unrelated folder and checks that --help names music $2 and
# that the show plays it (heard through an ALSA file device).
plays_installed_music() {
    local kaxo=$1 music=$2 raw="$WORK/played.raw"
    rm -f "$raw"
    mkdir -p "$WORK/elsewhere"
    cd "$WORK/elsewhere"
    "$kaxo" --help | grep -F -e "$music" >/dev/null || fail "--help does not name $music"
    printf 'pcm.!default { type file slave.pcm { type null } format "raw" file "%s" }\n' "$raw" > "$WORK/alsa-file.conf"
    ALSA_CONFIG_PATH="$WORK/alsa-file.conf" "$kaxo" </dev/null >/dev/null 2>"$WORK/stderr.txt" &
    local pid=$!
    played() { [ -s "$raw" ] && [ "$(stat -c %s "$raw")" -gt 100000 ]; }
    wait_for played 20 || fail "$kaxo did not play the installed music"
    kill -TERM "$pid"
    wait "$pid" || true
    # Sound, not silence: some sample bytes are not zero.
    local nonzero
    nonzero=$(tr -d '\0' < "$raw" | wc -c)
    [ "$nonzero" -gt 10000 ] || fail "only silence was played ($nonzero non-zero bytes)"
    [ ! -s "$WORK/stderr.txt" ] || fail "kaxo wrote to stderr: $(cat "$WORK/stderr.txt")"
}
plays_installed_music "$PREFIX/bin/kaxo" "$PREFIX/share/kaxo/kaxo.mp3"

# A prefix chosen at install time, and that installation moved after the first prefix is gone:
# the music is found beside the installed program.
cmake --install "$BUILD" --prefix "$WORK/other prefix" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "install --prefix"; }
mv "$PREFIX" "$WORK/first prefix gone"
plays_installed_music "$WORK/other prefix/bin/kaxo" "$WORK/other prefix/share/kaxo/kaxo.mp3"
mv "$WORK/other prefix" "$WORK/moved"
plays_installed_music "$WORK/moved/bin/kaxo" "$WORK/moved/share/kaxo/kaxo.mp3"
echo "PASS install"
