#!/usr/bin/env bash
# The double-click wait of orvane.exe, under Wine on a pseudo-terminal (Wine
# gives a program a console only on a terminal). Run by tools/test_windows.sh,
# with WINEPREFIX set and its Wine server running.
#   tools/test_double_click.sh ORVANE_EXE CONSOLE_LAUNCHER_EXE
# A double-click leaves orvane.exe alone on its console, with Explorer as its
# parent: the launcher, copied as explorer.exe, does the same (it leaves the
# console it shares with orvane.exe). orvane.exe waits for Enter only on a
# console window that is shown, which Wine never shows: checks that it
# ends at once, without a word of Enter, there and wherever nobody looks.
set -euo pipefail
tmp=$(mktemp -d)
cp "$1" "$tmp/orvane.exe"
cp "$2" "$tmp/explorer.exe"
cp "$2" "$tmp/launcher.exe"
feeder=
cleanup() {
  [[ -n $feeder ]] && kill "$feeder" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "double-click: FAILED: $*"
  sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$tmp/screen" 2>/dev/null | tr -d '\r' | grep -v '^$' || true
  exit 1
}
# Whether the screen shows $1 now.
shows() {
  sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$tmp/screen" 2>/dev/null | tr -d '\r\n' | grep -qF "$1"
}
# Waits up to $2 seconds (at least one look) for the screen to show $1.
wait_for() {
  local deadline=$((SECONDS + $2))
  until shows "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
# Runs `ENVIRONMENT wine LAUNCHER orvane.exe REDIRECTIONS` ($3, $1, $2) on a
# pseudo-terminal whose input comes from the fifo $tmp/in, in the background.
# LAUNCHER is explorer.exe or launcher.exe, with its options.
start() {
  rm -f "$tmp/screen" "$tmp/in"
  mkfifo "$tmp/in"
  (cd "$tmp" && timeout 60 script -qfec "${3:-} wine $1 orvane.exe $2; echo orvane-status=\$?" \
    /dev/null <"$tmp/in" >"$tmp/screen" 2>&1) &
  feeder=$!
  exec 3>"$tmp/in"
}

# Wine takes the interface language from LANG: English, whatever the caller's.
english="LANG=C.UTF-8 LC_ALL=C.UTF-8"

# Wine's console on a terminal has a window that is never shown: started
# by Explorer, alone on it, orvane.exe ends at once, as it does without a
# window (CREATE_NO_WINDOW), started by another program, or with a
# standard handle redirected.
cases=("explorer.exe|" "explorer.exe --no-window|" "launcher.exe|" "launcher.exe --no-window|"
       "explorer.exe|</dev/null" "explorer.exe|>/dev/null" "explorer.exe|2>/dev/null")
for case in "${cases[@]}"; do
  start "${case%%|*}" "${case#*|}" "$english"
  wait_for "orvane-status=1" 30 || fail "started by ${case%%|*} ${case#*|} it did not end by itself"
  ! shows "press Enter" || fail "started by ${case%%|*} ${case#*|} it asked for Enter"
  exec 3>&-
  wait "$feeder" || true
  feeder=
done
echo "double-click: passed"
