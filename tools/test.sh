#!/usr/bin/env bash
# Builds orvane and runs every test, from a fresh Debian machine on (it
# installs what is missing with apt-get, so it needs root or sudo):
#   1. release: the Linux suite (CTest): unit, process and end-to-end tests;
#   2. sanitizer: the same, built with AddressSanitizer and UBSan;
#   3. fuzzing: a short fuzz run of the list reader (tools/fuzz.sh runs
#      longer ones);
#   4. package: the .deb, installed and run once;
#   5. windows: the Windows suite, cross-built, under Wine, and the zip.
#   tools/test.sh [STEP...]   only the steps named (e.g. tools/test.sh windows);
#                             the others count as skipped
# Each step is named as it starts; a failed step is named and the run goes
# on to the next. The last line sums them up; the exit status is 0 only if
# every step that ran passed. Build folders are its own (build-test/), so
# that a `build` folder made some other way never gets in the way.
set -uo pipefail
cd "$(dirname "$0")/.."
release=build-test/release
asan=build-test/asan
fuzz_seconds=15
steps=(release sanitizer fuzzing package windows)

wanted=("$@")
for name in "${wanted[@]}"; do
  if [[ " ${steps[*]} " != *" $name "* ]]; then
    echo "test.sh: no step \"$name\"; the steps: ${steps[*]}" >&2
    exit 2
  fi
done
mkdir -p build-test

number=0
passed=0
failed=()
skipped=0
# step NAME COMMAND...: runs one step, if it is wanted, and keeps its outcome.
step() {
  local name=$1
  shift
  number=$((number + 1))
  if [[ ${#wanted[@]} -gt 0 && " ${wanted[*]} " != *" $name "* ]]; then
    skipped=$((skipped + 1))
    echo "=== step $number of ${#steps[@]}: $name: skipped ==="
    return
  fi
  echo "=== step $number of ${#steps[@]}: $name ==="
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo "=== $name: passed ($((SECONDS - start)) s) ==="
  else
    failed+=("$name")
    echo "=== $name: FAILED ($((SECONDS - start)) s) ==="
  fi
}

# configure DIR CMAKE_ARGS...: a test tree, with -Werror.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DORVANE_TESTS=ON -DORVANE_WERROR=ON "$@" >/dev/null
}

# The tests spend most of their time waiting (on stand-ins, deadlines and
# Python): four at a time keep two cores busy.
suite() {
  configure "$@" &&
    cmake --build "$1" &&
    ctest --test-dir "$1" -j4 --output-on-failure
}

package() {
  configure "$release" -DCMAKE_BUILD_TYPE=Release && tools/test_package.sh "$release"
}

# libFuzzer's own lines go to a log; one line tells the result.
fuzzing() {
  local log=build-test/fuzz.log
  if tools/fuzz.sh "$fuzz_seconds" >"$log" 2>&1; then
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
step release suite "$release" -DCMAKE_BUILD_TYPE=Release
step sanitizer suite "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON
step fuzzing fuzzing
step package package
step windows tools/test_windows.sh

echo "=== all steps: $SECONDS s ==="
for name in "${failed[@]}"; do
  echo "failed: $name"
done
echo "steps: $passed passed, ${#failed[@]} failed, $skipped skipped"
[[ ${#failed[@]} -eq 0 ]]
