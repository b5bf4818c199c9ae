#!/usr/bin/env bash
# Builds orvane and runs every test, from a fresh Debian machine on (it
# installs what is missing with apt-get, so it needs root or sudo):
#   1. release suite: the Linux suite (CTest): unit, process and end-to-end
#      tests;
#   2. sanitizer suite: the same, built with AddressSanitizer and UBSan;
#   3. fuzzing: a one-minute fuzz run of the list reader;
#   4. package: the .deb, installed and run once;
#   5. Windows: the Windows suite, cross-built, under Wine, and the zip.
# Each step is named as it starts; a failed step is named and the run goes
# on to the next. The last line sums them up; the exit status is 0 only if
# every step passed. Build folders are its own (build-test/), so that a
# `build` folder made some other way never gets in the way.
set -uo pipefail
cd "$(dirname "$0")/.."
release=build-test/release
asan=build-test/asan
mkdir -p build-test

passed=0
failed=()
# step NAME COMMAND...: runs one step and keeps its outcome.
step() {
  local name=$1
  shift
  echo "=== step $((passed + ${#failed[@]} + 1)) of 5: $name ==="
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo "=== $name: passed ($((SECONDS - start)) s) ==="
  else
    failed+=("$name")
    echo "=== $name: FAILED ($((SECONDS - start)) s) ==="
  fi
}

suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DORVANE_TESTS=ON -DORVANE_WERROR=ON "$@" &&
    cmake --build "$dir" &&
    ctest --test-dir "$dir" -j2 --output-on-failure
}

# libFuzzer's own lines go to a log; one line tells the result.
fuzzing() {
  local log=build-test/fuzz.log
  if tools/fuzz.sh 60 >"$log" 2>&1; then
    echo "fuzzing: no failure; $(grep -m 1 '^Done ' "$log") (log: $log)"
  else
    echo "fuzzing failed; the end of $log:"
    tail -n 40 "$log"
    return 1
  fi
}

if ! tools/install_deps.sh --test; then
  echo "=== installing what the tests need: FAILED ==="
  exit 1
fi
step "release suite" suite "$release" -DCMAKE_BUILD_TYPE=Release
step "sanitizer suite" suite "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON
step "fuzzing" fuzzing
step "package" tools/test_package.sh "$release"
step "Windows" tools/test_windows.sh

for name in "${failed[@]}"; do
  echo "failed: $name"
done
echo "steps: $passed passed, ${#failed[@]} failed"
[[ ${#failed[@]} -eq 0 ]]
