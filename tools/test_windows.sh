#!/usr/bin/env bash
# Cross-builds orvane.exe, its stand-ins and tests with mingw-w64, and runs
# the tests under Wine in a fresh Wine prefix.
set -euo pipefail
# Wine maps its shared user data at one fixed address in every process it
# starts. Where the kernel lays out a process at random, something else
# lies there now and then: the new process dies before it runs ("failed to
# map the shared user data"), and whoever started it is told "Internal
# error". Every process of this step runs with the layout fixed.
if (( (0x$(cat /proc/self/personality) & 0x0040000) == 0 )); then
  exec setarch "$(uname -m)" --addr-no-randomize "$0" "$@"
fi
cd "$(dirname "$0")/.."
root=$PWD
tools/install_deps.sh --test

export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/orvane-wine.XXXXXX)
export WINEDEBUG=-all
logs=$(mktemp -d /tmp/orvane-wine-logs.XXXXXX)
# The server keeps its socket in a folder of /tmp named after the prefix's
# device and inode, which outlives the server: it goes with the prefix.
server_folder=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  local folder
  for folder in /tmp/wine-*/"$server_folder" "/tmp/.wine-$(id -u)/$server_folder"; do
    [[ -d $folder ]] || continue
    rm -rf "$folder"
    rmdir "$(dirname "$folder")" 2>/dev/null || true
  done
  rm -rf "$WINEPREFIX" "$logs"
}
trap cleanup EXIT

# Wine sets the prefix up while the build runs (mostly waiting), and has
# finished before any test runs.
(timeout 120 wine wineboot --init && { timeout 120 wineserver --wait || true; }) \
  >/dev/null 2>&1 </dev/null &
prefix_made=$!
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DORVANE_WERROR=ON
cmake --build build-win -j 4
wait "$prefix_made"
# The Wine server outlives the programs and keeps the pipes of whoever
# started it: start it here, away from any pipe, and stop it at the end.
wineserver -p >/dev/null 2>&1 </dev/null &

# Files in the source tree that git does not know, and does not ignore.
untracked_files() {
  git ls-files --others --exclude-standard 2>/dev/null | sort
}
untracked_before=$(untracked_files)

passed=0
failed=0
# Programs of this Wine prefix that show a folder and are still running
# (the shell's own desktop process, "explorer.exe /desktop", ends with the
# last program). Every test ends what it started: none may be left.
leftover_windows() {
  local process
  for process in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    tr '\0' ' ' 2>/dev/null <"$process/cmdline" | grep -i 'explorer\.exe' | grep -v '/desktop' || true
  done
}
# Runs one test program under Wine with its output going to a file, never
# a pipe (programs that the Windows shell starts may keep a pipe open).
run_suite() {
  local name=$1
  shift
  local status=0
  timeout 900 wine "$@" >"$logs/$name.txt" 2>&1 </dev/null || status=$?
  cat "$logs/$name.txt"
  local left
  left=$(leftover_windows)
  if [[ -n $left ]]; then
    echo "windows $name left running: $left"
    [[ $status -ne 0 ]] || status=1
  fi
  # Cases that skipped themselves are named, as CTest names them.
  local skipped
  skipped=$(tr -d '\r' <"$logs/$name.txt" | sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, listed below:$/\1/p')
  if [[ $status -eq 0 ]]; then
    passed=$((passed + 1))
    echo "windows $name: passed${skipped:+ ($skipped skipped, listed above)}"
  else
    failed=$((failed + 1))
    echo "windows $name: FAILED (status $status)"
  fi
}

run_suite unit build-win/test/orvane_unit_tests.exe
run_suite process build-win/test/orvane_process_tests.exe

# A run of some tests again in another setting: each named test must have
# run rather than skipped, and left nothing running.
require_ran() {
  local name=$1 status=$2 xml=$3 output=$4
  local left
  left=$(leftover_windows)
  if [[ $status -eq 0 && -z $left ]] && grep -q 'result="completed"' "$xml" &&
     ! grep -q -e 'result="skipped"' -e '<failure' "$xml"; then
    passed=$((passed + 1))
    echo "windows $name: passed"
  else
    failed=$((failed + 1))
    echo "windows $name: FAILED (status $status)${left:+, left running: $left}"
    cat "$xml" "$output" 2>/dev/null || true
  fi
}

# in_logs OUTPUT COMMAND...: runs COMMAND in the logs folder, its output
# going to the file OUTPUT, never a pipe. Sets status.
in_logs() {
  local output=$1
  shift
  status=0
  (cd "$logs" && "$@" >"$output" 2>&1 </dev/null) || status=$?
}

# Wine gives a program a console (and delivers Ctrl+C) only on a terminal:
# run the tests that need one again on a pseudo-terminal. The report is
# named relative to the logs folder, its working folder, so that no path
# goes through two quotings (a Windows path whose backslashes a shell ate
# once named a file in the source tree).
in_logs /dev/null timeout 300 script -qec "wine '$root/build-win/test/orvane_process_tests.exe' \
  --gtest_filter='*CtrlC*:*ConsoleTitle*' --gtest_output=xml:console.xml" console.txt
require_ran console "$status" "$logs/console.xml" "$logs/console.txt"
# The Ctrl+C spread, as a table.
perl -ne 's/\e\[K\e\[1C/ /g; s/\e\[[?0-9;]*[a-zA-Z]//g; s/\r//g; print if /^Ctrl\+C at|^20 runs/' \
  "$logs/console.txt" 2>/dev/null || true

# Wine's ANSI code page and display language follow LANG when Wine starts a
# program: run the code page test again as on Japanese Windows (932), and
# the reports as a Japanese user sees them.
in_logs "$logs/code_page.txt" env LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 timeout 300 wine \
  "$root/build-win/test/orvane_process_tests.exe" \
  --gtest_filter='*AnsiCodePage*:*UnderAJapaneseLocale*' \
  --gtest_output=xml:code_page.xml
require_ran "code page 932" "$status" "$logs/code_page.xml" "$logs/code_page.txt"

# A double-clicked orvane.exe waits for Enter, on a pseudo-terminal.
if tools/test_double_click.sh build-win/orvane.exe build-win/test/console_launcher.exe; then passed=$((passed + 1)); else failed=$((failed + 1)); fi

# The zip users get: orvane.exe with its version information, its README in
# Japanese and English, and the licences, nothing else.
(cd build-win && cpack -G ZIP >/dev/null)
zip_file=build-win/orvane-$(sed -n 's/^project(orvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-windows-x64.zip
if python3 tools/check_windows_zip.py "$zip_file" build-win/orvane.map; then
  passed=$((passed + 1))
  echo "windows zip: passed"
else
  failed=$((failed + 1))
  echo "windows zip: FAILED"
fi
# The zip check itself: a LICENSE.txt without the section of a library that
# is linked in fails it, by that library's notice.
zip_check=passed
broken_zip=$logs/$(basename "$zip_file")  # named as the zip, whose name holds the version
for section in "the mingw-w64 project|the mingw-w64 runtime's ZPL 2.1 notice" \
               "Lucent Technologies|gdtoa's notice (Lucent)"; do
  python3 - "$zip_file" "$broken_zip" "${section%%|*}" <<'PYTHON'
import sys, zipfile
source, broken, text = sys.argv[1:]
rule = "-" * 73 + "\r\n"
with zipfile.ZipFile(source) as whole, zipfile.ZipFile(broken, "w") as without:
    for name in whole.namelist():
        data = whole.read(name)
        if name == "LICENSE.txt":
            data = rule.join(part for part in data.decode().split(rule) if text not in part).encode()
        without.writestr(name, data)
PYTHON
  if python3 tools/check_windows_zip.py "$broken_zip" build-win/orvane.map >"$logs/broken.txt" ||
     ! grep -qF "lacks ${section#*|}" "$logs/broken.txt"; then
    zip_check=FAILED
    echo "the zip check missed a LICENSE.txt without ${section%%|*}:"
    cat "$logs/broken.txt"
  fi
done
if [[ $zip_check == passed ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
echo "windows zip check: $zip_check"

# Nothing may land in the source tree (a report named after a mangled
# Windows path once did).
stray=$(comm -13 <(echo "$untracked_before") <(untracked_files))
if [[ -n $stray ]]; then
  failed=$((failed + 1))
  echo "windows tests left files in the source tree:"
  echo "$stray"
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
