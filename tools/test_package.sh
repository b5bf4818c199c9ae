#!/usr/bin/env bash
# Builds the .deb from the build folder named by $1 (default: build), checks
# it with lintian (no error, no warning), checks with apt that its
# dependencies can be met here, and installs it into a throwaway root with dpkg --root, so that an orvane the
# user installed stays as it is. Runs that orvane once: MP4 from a local
# media server through the yt-dlp of this machine, the package's
# dependency. Checks that both man pages, English and Japanese, are there.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
cmake --build "$build"
rm -f "$build"/orvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
arch=$(dpkg --print-architecture)
deb=$(echo "$build"/orvane_*_"$arch".deb)
[[ -f "$deb" ]] || { echo "package: FAILED: no $build/orvane_*_$arch.deb"; exit 1; }
echo "built $deb"
lintian_status=0
lintian --fail-on error,warning "$deb" >"$build"/lintian.log 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$build"/lintian.log || true
[[ $lintian_status -eq 0 ]] || { echo "package: FAILED: lintian"; exit 1; }
echo "lintian: no error, no warning"
apt-get install --simulate "./$deb" >/dev/null || { echo "package: FAILED: its dependencies"; exit 1; }

source test/media_server.sh
tmp=$(mktemp -d)
cleanup() {
  stop_media_server
  rm -rf "$tmp"
}
trap cleanup EXIT

# A root of its own: dpkg's database in it, the package's dependencies
# checked above against this machine's.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root -i "$deb" >/dev/null 2>"$tmp/dpkg.err" ||
  { cat "$tmp/dpkg.err"; echo "package: FAILED: dpkg"; exit 1; }

start_media_server "$tmp" || { echo "package: FAILED"; exit 1; }
mkdir -p "$tmp/home/Desktop" "$tmp/work" "$tmp/tools"
cp "$build"/stand-ins/xdg-open "$tmp/tools/"  # no desktop here: a stand-in shows the folder
printf 'http://127.0.0.1:%s/video.mp4\r\n' "$media_server_port" > "$tmp/work/youtube_url.txt"

status=0
(cd "$tmp/work" && HOME="$tmp/home" PATH="$tmp/tools:/usr/bin:/bin" \
  ORVANE_TEST_OPENER_LOG="$tmp/opener.log" "$root/usr/bin/orvane" MP4 >"$tmp/out" 2>"$tmp/err") ||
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
installed=$(dpkg --root="$root" -L orvane)
for page in /usr/share/man/man1/orvane.1.gz:NAME /usr/share/man/ja/man1/orvane.1.gz:名前; do
  path=${page%%:*}
  grep -qxF "$path" <<<"$installed" || fail "the package does not hold $path"
  if [[ -e "$root$path" ]]; then
    grep -qxF ".SH ${page#*:}" <(zcat "$root$path") || fail "$path is not the expected page"
  fi
done
echo "package: passed"
