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
# Presses Enter; if orvane.exe has already ended, that is a failure, not a
# SIGPIPE that ends this script without a word.
press_enter() {
  (trap '' PIPE && printf '\r' >&3) 2>/dev/null || fail "it ended before Enter was pressed"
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

# Wine takes the interface language from LANG: English, whatever the caller's.
english="LANG=C.UTF-8 LC_ALL=C.UTF-8"

# Alone on its console: it waits for Enter. With no argument it ends with
# status 1 here (no engine), after its report.
start "" "$english"
wait_for "press Enter to close this window" 30 || fail "no word of Enter"
! wait_for "orvane-status=" 3 || fail "it did not wait"
press_enter
wait_for "orvane-status=1" 30 || fail "Enter did not end it"
exec 3>&-
wait "$feeder" || true
feeder=

# In the user's language: Wine takes the interface language from LANG.
start "" "LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8"
wait_for "Enter キーを押すと、このウィンドウを閉じます" 30 || fail "no word of Enter in Japanese"
press_enter
wait_for "orvane-status=1" 30 || fail "Enter did not end it (Japanese)"
exec 3>&-
wait "$feeder" || true
feeder=

# Input or output redirected: it ends at once.
for redirection in "</dev/null" ">/dev/null"; do
  start "$redirection" "$english"
  wait_for "orvane-status=1" 30 || fail "with $redirection it did not end by itself"
  ! shows "press Enter" || fail "with $redirection it asked for Enter"
  exec 3>&-
  wait "$feeder" || true
  feeder=
done
echo "double-click: passed"
