# The show's two everyday commands: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test build music pictures windows wine-test clean

run:
	@scripts/deps.sh run
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKAXO_TESTS=OFF -DKAXO_TOOLS=OFF >/dev/null
	cmake --build build/release -j $(JOBS) --target kaxo kaxo-frame
	./build/release/kaxo

test:
	@scripts/deps.sh test
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAXO_WERROR=ON
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test --output-on-failure -j $(JOBS)
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DKAXO_SANITIZE=ON -DKAXO_WERROR=ON
	cmake --build build/sanitize -j $(JOBS)
	ctest --test-dir build/sanitize --output-on-failure -j $(JOBS)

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
