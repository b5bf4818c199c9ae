#!/usr/bin/env bash
# Builds the .deb from the build folder named by $1 (default: build), installs
# it with apt, and runs the installed orvane once: MP4 from a local media
# server through the yt-dlp package it depends on. Checks that both man
# pages, English and Japanese, are installed. Removes the package again at
# the end.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)

build=${1:-build}
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/orvane_*_amd64.deb)
echo "built $deb"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "./$deb" >/dev/null

source test/media_server.sh
tmp=$(mktemp -d)
cleanup() {
  stop_media_server
  rm -rf "$tmp"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y orvane >/dev/null 2>&1 || true
}
trap cleanup EXIT

start_media_server "$tmp" || { echo "package: FAILED"; exit 1; }
mkdir -p "$tmp/home/Desktop" "$tmp/work" "$tmp/tools"
cp "$build"/stand-ins/xdg-open "$tmp/tools/"  # no desktop here: a stand-in shows the folder
printf 'http://127.0.0.1:%s/video.mp4\r\n' "$media_server_port" > "$tmp/work/youtube_url.txt"

status=0
(cd "$tmp/work" && HOME="$tmp/home" PATH="$tmp/tools:/usr/bin:/bin" \
  ORVANE_TEST_OPENER_LOG="$tmp/opener.log" /usr/bin/orvane MP4 >"$tmp/out" 2>"$tmp/err") ||
  status=$?
cat "$tmp/out"
fail() { echo "package: FAILED: $*"; cat "$tmp/err"; exit 1; }
[[ $status -eq 0 ]] || fail "exit status $status"
grep -q '変換完了' "$tmp/out" || fail "no success line"
grep -q '実行完了致しました！' "$tmp/out" || fail "no final line"
ls "$tmp/home/Desktop/orvane/"*.mp4 >/dev/null || fail "no .mp4 in the folder"
[[ -s "$tmp/opener.log" ]] || fail "the folder was not shown"
# Both man pages, each with its own language's section names (a dpkg
# configuration may leave man pages off the disk: then only the list counts).
installed=$(dpkg -L orvane)
for page in /usr/share/man/man1/orvane.1.gz:NAME /usr/share/man/ja/man1/orvane.1.gz:名前; do
  path=${page%%:*}
  grep -qxF "$path" <<<"$installed" || fail "the package does not hold $path"
  if [[ -e "$path" ]]; then
    grep -qxF ".SH ${page#*:}" <(zcat "$path") || fail "$path is not the expected page"
  fi
done
echo "package: passed"
