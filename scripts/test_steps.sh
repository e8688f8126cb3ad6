#!/usr/bin/env bash
# The steps of `make test`, one line each on screen: the normal and the sanitizer builds, each
# configured, built and tested. The whole output goes to the log; a failing step shows its errors,
# or the failed tests' own output, and stops with status 1.
# Usage: scripts/test_steps.sh JOBS LOG
set -uo pipefail

jobs=$1
log=$2
step_log="$log.step"
mkdir -p "$(dirname "$log")"
: >"$log"

# Prints what a failed build or configure step said: its error lines, else its last lines.
show_build_errors() {
  grep -E -A3 'error:|CMake Error|undefined reference' "$step_log" | grep -v -E '^g?make(\[[0-9]+\])?:' ||
    tail -n 20 "$step_log"
}

# Prints each failed test's result line and output (ctest --output-on-failure puts the output right
# after the result line), then ctest's list of the failed tests.
show_test_failures() {
  awk '/^ *[0-9]+\/[0-9]+ Test +#/ { shown = /\*\*\*/ }
       /^ *Start +[0-9]+:/ || /tests passed, / { shown = 0 }
       shown' "$step_log"
  sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$step_log"
}

# Runs one step: name, kind (build or test), then the command.
step() {
  local name=$1 kind=$2
  shift 2
  local start=$SECONDS
  printf '%-30s' "$name"
  { echo; echo "=== $name: $*"; } >>"$log"
  "$@" >"$step_log" 2>&1
  local status=$?
  cat "$step_log" >>"$log"
  local took=$((SECONDS - start))
  if [ "$kind" = test ]; then
    local summary
    summary=$(grep -E 'tests passed, ' "$step_log" | tail -n 1)
    printf '%s (%d s)\n' "${summary:-no summary}" "$took"
  elif [ $status -eq 0 ]; then
    printf 'ok (%d s)\n' "$took"
  else
    printf 'FAILED (%d s)\n' "$took"
  fi
  if [ $status -ne 0 ]; then
    if [ "$kind" = test ]; then show_test_failures; else show_build_errors; fi
    rm -f "$step_log"
    echo "make test failed at \"$name\"; the whole log is in $log." >&2
    exit 1
  fi
  rm -f "$step_log"
}

echo "Testing kaxo: normal and sanitizer builds (whole log in $log)"
step "configure (normal)" build cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAXO_WERROR=ON
step "build (normal)" build cmake --build build/test -j "$jobs"
step "tests (normal)" test ctest --test-dir build/test --output-on-failure -j "$jobs"
step "configure (sanitizers)" build cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DKAXO_SANITIZE=ON -DKAXO_WERROR=ON
step "build (sanitizers)" build cmake --build build/sanitize -j "$jobs"
step "tests (sanitizers)" test ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
echo "All passed in $((SECONDS / 60)) min $((SECONDS % 60)) s."
