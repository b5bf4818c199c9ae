#!/usr/bin/env bash
# Builds the .deb from the build folder named by $1 (default: build), checks
# it with lintian (no error, no warning), checks with apt that its
# dependencies can be met here, and installs it into a throwaway root with dpkg --root, so that an orvane the
# user installed stays as it is. Runs that orvane once: MP4 from a local
# media server through the yt-dlp of this machine, the package's
# dependency. Checks that both man pages, English and Japanese, are there,
# and first that they render cleanly in the three locales a user meets.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
source test/media_server.sh
# All this script makes lies here, lintian's own temporary files too.
tmp=$(mktemp -d)
cleanup() {
  stop_media_server
  rm -rf "$tmp"
}
trap cleanup EXIT

# The man pages as man shows them under LANG unset (ASCII), C.UTF-8 and
# ja_JP.UTF-8: no troff warning, no character lost to "?", every line of an
# example (commands, messages) whole on one line, the standard output texts
# each on a line of its own, and no gap that justification spreads between
# words of the message list.
check_man_page() {
  local page=$1 locale=$2 out err
  out=$(mktemp -p "$tmp") err=$(mktemp -p "$tmp")
  (unset LC_ALL LANGUAGE; if [[ $locale == unset ]]; then unset LANG; else export LANG=$locale; fi
   MANWIDTH=80 man --warnings -l "$page" >"$out" 2>"$err")
  python3 - "$page" "$locale" "$out" "$err" <<'CHECK'
import re, sys
page, locale, out, err = sys.argv[1:]
rendered = open(out, encoding="utf-8", errors="replace").read()
lines = [line.rstrip() for line in rendered.splitlines()]
faults = []
if open(err, encoding="utf-8", errors="replace").read().strip():
    faults.append("warnings:\n" + open(err, encoding="utf-8", errors="replace").read())
if "??" in rendered or "\ufffd" in rendered:
    faults.append("characters lost to ?")
source = open(page, encoding="utf-8").read().splitlines()
unicode_device = locale != "unset"
# The lines of each example, as troff prints them. The Japanese page's first
# example is its notice for a terminal without Unicode, shown only there.
examples, block = [], None
for line in source:
    if line.startswith((".EX", ".nf")):
        block = []
    elif line.startswith((".EE", ".fi")) and block is not None:
        examples.append(block)
        block = None
    elif block is not None:
        block.append(line.replace("\\-", "-").replace("\\e", "\\").replace("\\&", ""))
if page.endswith(".ja.1"):
    examples = examples[1:] if unicode_device else examples[:1]
shown = {line.strip() for line in lines}
for example in examples:
    for line in example:
        if line.strip() not in shown:
            faults.append("not whole on one line: " + line)
if unicode_device:
    for text in ["「orvane」実行開始", "変換完了", "DLに失敗しました", "実行完了致しました！",
                 "正しいフローで実行して下さい", "想定外のフォーマットが指定されました"]:
        if text not in shown:
            faults.append("not on a line of its own: " + text)
section = []
for line in lines:
    if re.match(r"^(MESSAGES|メッセージ)$", line):
        section = [line]
    elif section and re.match(r"^\S", line):
        break
    elif section:
        section.append(line)
for line in section:
    for gap in re.finditer(r"\S( {2,})\S", line.strip()):
        if not (len(gap.group(1)) == 2 and gap.group(0)[0] in ".!?:;)"):
            faults.append("a justified gap: " + line.strip())
            break
for fault in faults:
    print(f"{page} under LANG={locale}: {fault}")
sys.exit(1 if faults else 0)
CHECK
}
man_status=0
for page in packaging/orvane.1 packaging/orvane.ja.1; do
  for locale in unset C.UTF-8 ja_JP.UTF-8; do
    check_man_page "$page" "$locale" || man_status=1
  done
done
[[ $man_status -eq 0 ]] || { echo "package: FAILED: the man pages"; exit 1; }
echo "man pages: clean under LANG unset, C.UTF-8 and ja_JP.UTF-8"

cmake --build "$build"
rm -f "$build"/orvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
arch=$(dpkg --print-architecture)
deb=$(echo "$build"/orvane_*_"$arch".deb)
[[ -f "$deb" ]] || { echo "package: FAILED: no $build/orvane_*_$arch.deb"; exit 1; }
echo "built $deb"
lintian_status=0
TMPDIR=$tmp lintian --fail-on error,warning "$deb" >"$build"/lintian.log 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$build"/lintian.log || true
[[ $lintian_status -eq 0 ]] || { echo "package: FAILED: lintian"; exit 1; }
echo "lintian: no error, no warning"
apt-get install --simulate "./$deb" >/dev/null || { echo "package: FAILED: its dependencies"; exit 1; }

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
