#!/usr/bin/env bash
# The double-click wait of orvane.exe, under Wine on a pseudo-terminal (Wine
# gives a program a console only on a terminal, and there orvane.exe is the
# only process on it, as after a double-click). Run by tools/test_windows.sh,
# with WINEPREFIX set and its Wine server running.
#   tools/test_double_click.sh ORVANE_EXE
# Checks that orvane.exe, alone on its console, says that Enter closes the
# window (in Japanese where the user's language is) and waits for it, then
# ends with its own status; and that with its standard input or output
# redirected it ends at once, without a word of it.
set -euo pipefail
exe=$(realpath "$1")
tmp=$(mktemp -d)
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
# Waits up to $2 seconds for the screen to show $1.
wait_for() {
  for _ in $(seq $(($2 * 10))); do
    sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$tmp/screen" 2>/dev/null | tr -d '\r\n' | grep -qF "$1" &&
      return 0
    sleep 0.1
  done
  return 1
}
# Runs `ENVIRONMENT wine orvane.exe REDIRECTIONS` ($2, $1) on a
# pseudo-terminal whose input comes from the fifo $tmp/in, in the background.
start() {
  rm -f "$tmp/screen" "$tmp/in"
  mkfifo "$tmp/in"
  (cd "$tmp" && timeout 60 script -qfec "${2:-} wine '$exe' $1; echo orvane-status=\$?" /dev/null \
    <"$tmp/in" >"$tmp/screen" 2>&1) &
  feeder=$!
  exec 3>"$tmp/in"
}

# Alone on its console: it waits for Enter. With no argument it ends with
# status 1 here (no engine), after its report.
start ""
wait_for "press Enter to close this window" 30 || fail "no word of Enter"
sleep 1
! wait_for "orvane-status=" 0 || fail "it did not wait"
printf '\r' >&3
wait_for "orvane-status=1" 30 || fail "Enter did not end it"
exec 3>&-
wait "$feeder" || true
feeder=

# In the user's language: Wine takes the interface language from LANG.
start "" "LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8"
wait_for "Enter キーを押すと、このウィンドウを閉じます" 30 || fail "no word of Enter in Japanese"
printf '\r' >&3
wait_for "orvane-status=1" 30 || fail "Enter did not end it (Japanese)"
exec 3>&-
wait "$feeder" || true
feeder=

# Input or output redirected: it ends at once.
for redirection in "</dev/null" ">/dev/null"; do
  start "$redirection"
  wait_for "orvane-status=1" 30 || fail "with $redirection it did not end by itself"
  ! wait_for "press Enter" 0 || fail "with $redirection it asked for Enter"
  exec 3>&-
  wait "$feeder" || true
  feeder=
done
echo "double-click: passed"
