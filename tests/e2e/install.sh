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

# make install with a PREFIX and a DESTDIR holding spaces and a dollar sign: each reaches CMake
# whole, as one argument (a stand-in cmake records what it gets; the real one is checked above with
# such a prefix). The manual page of kaxo-frame, installed above, renders without warnings.
check_make_install() {
    local prefix="$WORK/pre fix \$HOME" stage="$WORK/stage dir" build="$WORK/make build" warnings word
    mkdir -p "$WORK/bin"
    cat >"$WORK/bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
{ printf 'DESTDIR=%s\n' "${DESTDIR-unset}"; printf '%s\n' "$@"; } >>"$CMAKE_CALLS"
STANDIN
    chmod +x "$WORK/bin/cmake"
    CMAKE_CALLS="$WORK/cmake-calls" PATH="$WORK/bin:$PATH" \
        make -C "$SOURCE_DIR" install PREFIX="$prefix" DESTDIR="$stage" INSTALL_BUILD="$build" \
        >"$WORK/make-install.log" 2>&1 || { cat "$WORK/make-install.log"; fail "make install"; }
    for word in "-DCMAKE_INSTALL_PREFIX=$prefix" "$build" "DESTDIR=$stage"; do
        grep -F -x -e "$word" "$WORK/cmake-calls" >/dev/null ||
            fail "make install did not pass '$word' whole: $(cat "$WORK/cmake-calls")"
    done
    [ "$(grep -c -F -x -e "--install" "$WORK/cmake-calls")" = 1 ] || fail "make install did not install"
    [ -f "$PREFIX/share/man/man1/kaxo-frame.1" ] || fail "not installed: share/man/man1/kaxo-frame.1"
    warnings=$(MANWIDTH=80 man --warnings -l "$PREFIX/share/man/man1/kaxo-frame.1" 2>&1 >"$WORK/man1.txt") ||
        fail "man kaxo-frame failed"
    [ -z "$warnings" ] || fail "kaxo-frame man warnings: $warnings"
    for word in --cells --ansi --png --gif --cast --view --colours --fps --from --to --help --version \
                "EXIT STATUS" "kaxo 1.0.0"; do
        grep -F -e "$word" "$WORK/man1.txt" >/dev/null || fail "kaxo-frame's manual page does not mention $word"
    done
}
check_make_install

# A prefix chosen at install time, and that installation moved after the first prefix is gone:
# the music is found beside the installed program.
cmake --install "$BUILD" --prefix "$WORK/other prefix" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; fail "install --prefix"; }
mv "$PREFIX" "$WORK/first prefix gone"
plays_installed_music "$WORK/other prefix/bin/kaxo" "$WORK/other prefix/share/kaxo/kaxo.mp3"
mv "$WORK/other prefix" "$WORK/moved"
plays_installed_music "$WORK/moved/bin/kaxo" "$WORK/moved/share/kaxo/kaxo.mp3"
echo "PASS install"
