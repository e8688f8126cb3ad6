# The show's two everyday commands: `make run` and `make test`; and `make install PREFIX=...`.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# Where `make install` configures and builds its own copy (the prefix is compiled in).
INSTALL_BUILD ?= build/install
# Options for the show in `make run`, e.g. make run ARGS="--colours 24 --loop".
ARGS ?=
RUN_LOG := build/release.log
TEST_LOG := build/test.log

.PHONY: run test install build music pictures windows wine-test clean

# Quiet: one line while building; the build's output goes to $(RUN_LOG), and only its errors are
# shown when it fails.
run:
	@scripts/deps.sh run
	@mkdir -p build
	@echo "Building kaxo (log in $(RUN_LOG))..."
	@{ cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKAXO_TESTS=OFF -DKAXO_TOOLS=OFF && \
	   cmake --build build/release -j $(JOBS) --target kaxo kaxo-frame; } >$(RUN_LOG) 2>&1 || \
	 { grep -E -A3 'error:|CMake Error|undefined reference' $(RUN_LOG) | grep -v -E '^g?make(\[[0-9]+\])?:' >&2 || \
	     tail -n 20 $(RUN_LOG) >&2; \
	   echo "The build failed; the whole log is in $(RUN_LOG)." >&2; exit 1; }
	@./build/release/kaxo $(ARGS)

# Installs kaxo and kaxo-frame, the music and the manual pages under PREFIX (DESTDIR is honoured).
# The program looks for its music in PREFIX/share/kaxo, so the build is configured for PREFIX.
# PREFIX and DESTDIR reach the commands through the environment, always quoted, so that any path
# (spaces, dollar signs) arrives whole; a relative PREFIX is taken from this folder.
install: export KAXO_PREFIX := $(value PREFIX)
install: export KAXO_DESTDIR := $(value DESTDIR)
install: export KAXO_INSTALL_BUILD := $(value INSTALL_BUILD)
install:
	@scripts/deps.sh run
	@case "$$KAXO_PREFIX" in /*) prefix="$$KAXO_PREFIX" ;; *) prefix="$$(pwd)/$$KAXO_PREFIX" ;; esac && \
	 echo "Installing into $$KAXO_DESTDIR$$prefix" && \
	 cmake -S . -B "$$KAXO_INSTALL_BUILD" -DCMAKE_BUILD_TYPE=Release -DKAXO_TESTS=OFF -DKAXO_TOOLS=OFF \
	   -DCMAKE_INSTALL_PREFIX="$$prefix" >/dev/null && \
	 cmake --build "$$KAXO_INSTALL_BUILD" -j $(JOBS) --target kaxo kaxo-frame && \
	 DESTDIR="$$KAXO_DESTDIR" cmake --install "$$KAXO_INSTALL_BUILD"

# Everything CI checks on this machine: the normal and the sanitizer builds and all their tests. One
# line a step on screen; the whole output goes to $(TEST_LOG), and a failure is shown in full.
test:
	@scripts/deps.sh test
	@scripts/test_steps.sh $(JOBS) $(TEST_LOG)

windows:
	@scripts/deps.sh windows
	cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DKAXO_TESTS=OFF -DKAXO_TOOLS=OFF -DKAXO_WERROR=ON >/dev/null
	cmake --build build/windows -j $(JOBS) --target kaxo

wine-test: windows
	@scripts/deps.sh wine
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKAXO_TESTS=OFF -DKAXO_TOOLS=OFF >/dev/null
	cmake --build build/release -j $(JOBS) --target kaxo-frame
	bash tests/wine/smoke.sh build/windows/kaxo.exe build/release/kaxo-frame $(CURDIR)

# The README's pictures and the whole-show recording, into docs/ (same code, same files).
pictures:
	@scripts/deps.sh pictures
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKAXO_TESTS=OFF -DKAXO_TOOLS=OFF >/dev/null
	cmake --build build/release -j $(JOBS) --target kaxo-frame
	scripts/pictures.sh build/release/kaxo-frame docs

music:
	@scripts/deps.sh music
	cmake -S . -B build/music -DCMAKE_BUILD_TYPE=Release -DKAXO_TESTS=OFF -DKAXO_TOOLS=ON >/dev/null
	cmake --build build/music -j $(JOBS) --target kaxo-compose
	./build/music/kaxo-compose build/music/kaxo.wav
	lame --quiet --cbr -b 128 --resample 44.1 -m j build/music/kaxo.wav kaxo.mp3

clean:
	rm -rf build
