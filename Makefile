# The show's two everyday commands: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test build music windows clean

run:
	@scripts/deps.sh run
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKAXO_TESTS=OFF -DKAXO_TOOLS=OFF >/dev/null
	cmake --build build/release -j $(JOBS) --target kaxo
	./build/release/kaxo

test:
	@scripts/deps.sh test
	cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/test -j $(JOBS)
	ctest --test-dir build/test --output-on-failure -j $(JOBS)
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DKAXO_SANITIZE=ON
	cmake --build build/sanitize -j $(JOBS)
	ctest --test-dir build/sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf build
