#!/usr/bin/env bash
# The cost of one entry of orvane.exe under Wine, on a console against
# redirected output: runs of 10 and 40 entries with a stand-in engine that
# ends at once, each way, the per-entry cost being the difference over 30
# entries (Wine's start-up and the folder's showing cancel out). Prints a
# Markdown table and the console's ratio to redirected output.
#   bench/console_entries_win.sh [BUILD]
# BUILD is a mingw-w64 build that holds orvane.exe and its stand-ins
# (build-win, as tools/test_windows.sh makes it). Needs wine and script.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build-win}")
runs=5

work=$(mktemp -d /tmp/orvane-bench-win.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
timeout 120 wine wineboot --init >/dev/null 2>&1 </dev/null
timeout 120 wineserver --wait || true
wineserver -p >/dev/null 2>&1 </dev/null &

# orvane.exe with the stand-in engine beside it, where it looks first.
mkdir -p "$work/run"
cp "$bin/orvane.exe" "$bin/stand-ins/yt-dlp.exe" "$work/run/"
cd "$work/run"

# Seconds of one run of `orvane MP4` over `entries` entries, on a console
# (a pseudo-terminal) or redirected to a file.
run_once() {
  local entries=$1 way=$2 start end
  for _ in $(seq "$entries"); do printf 'https://v.example/instant\r\n'; done > youtube_url.txt
  start=$(date +%s.%N)
  # From cmd.exe, as a user runs it.
  if [[ $way == console ]]; then
    timeout 300 script -qec "wine cmd /c orvane.exe MP4" /dev/null >/dev/null 2>&1 </dev/null
  else
    timeout 300 wine cmd /c orvane.exe MP4 >"$work/out.txt" 2>&1 </dev/null
  fi
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' 
}

# The median of `runs` runs.
median() {
  local entries=$1 way=$2
  for _ in $(seq "$runs"); do run_once "$entries" "$way"; done | sort -n |
    sed -n "$(( (runs + 1) / 2 ))p"
}

run_once 10 console >/dev/null  # the first start in the prefix sets it up
echo "| output | 10 entries (s) | 40 entries (s) | per entry (ms) |"
echo "|---|---|---|---|"
declare -A per_entry
for way in console redirected; do
  short=$(median 10 "$way")
  long=$(median 40 "$way")
  per_entry[$way]=$(awk -v s="$short" -v l="$long" 'BEGIN { print (l - s) * 1000 / 30 }')
  printf '| %s | %.2f | %.2f | %.0f |\n' "$way" "$short" "$long" "${per_entry[$way]}"
done
printf 'console / redirected, per entry: %.2fx\n' \
  "$(awk -v c="${per_entry[console]}" -v r="${per_entry[redirected]}" 'BEGIN { print c / r }')"
