#!/usr/bin/env bash
# Shows a whole batch on this machine with nothing from the network: a small
# media server on 127.0.0.1 serves two short generated files, a Shift_JIS
# youtube_url.txt lists them and one page that is not there, and orvane MP4
# runs on it in a temporary folder with a temporary home that has a Desktop.
# A stand-in takes the place of the file manager (a fresh machine has no
# desktop) and says which folder it was asked to show. Everything is removed
# at the end.
#   tools/try.sh [ORVANE]   ORVANE: the program to run, build/orvane by default
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
orvane=$(realpath "${1:-$root/build/orvane}")
[[ -x "$orvane" ]] || { echo "try.sh: no $orvane: build it first (see README.md)" >&2; exit 1; }

source "$root/test/media_server.sh"
tmp=$(mktemp -d)
cleanup() {
  stop_media_server
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/server" "$tmp/home/Desktop" "$tmp/work" "$tmp/stand-in"
start_media_server "$tmp/server"

# The file manager's stand-in: orvane starts it on its own, with its output
# on /dev/null, so it writes down what it was asked to show.
cat > "$tmp/stand-in/xdg-open" <<'STAND_IN'
#!/bin/sh
printf '%s\n' "$1" >> "$TRY_SH_OPENED"
STAND_IN
chmod +x "$tmp/stand-in/xdg-open"

base="http://127.0.0.1:$media_server_port"
iconv -f UTF-8 -t SHIFT_JIS > "$tmp/work/youtube_url.txt" <<LIST
$base/video-first.mp4
$base/no-such-page
$base/video-second.mp4
LIST

echo "== youtube_url.txt (Shift_JIS), served from 127.0.0.1:$media_server_port:"
cat "$tmp/work/youtube_url.txt"
echo "== orvane MP4, with HOME=$tmp/home:"
status=0
(cd "$tmp/work" && HOME="$tmp/home" PATH="$tmp/stand-in:$PATH" TRY_SH_OPENED="$tmp/opened" \
  "$orvane" MP4) || status=$?
echo "== exit status $status"
echo "== the download folder, $tmp/home/Desktop/orvane:"
ls -l "$tmp/home/Desktop/orvane"
# The stand-in ran on its own: give it a moment to write.
for _ in $(seq 50); do [[ -s "$tmp/opened" ]] && break; sleep 0.1; done
if [[ -s "$tmp/opened" ]]; then
  echo "== the file manager was asked to show: $(cat "$tmp/opened")"
  echo "   (by a stand-in of this script; on a desktop orvane runs xdg-open)"
fi
exit "$status"
