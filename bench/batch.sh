#!/usr/bin/env bash
# The batch with the real engine against a media server on 127.0.0.1,
# side by side in one run: orvane against a shell loop that starts the same
# engine once per entry, against the engine's own batch mode (yt-dlp -a),
# and against an in-process floor (one Python that imports yt_dlp once and
# calls yt_dlp.main per entry), at 1, 10 and 50 small entries, each with a
# name of its own; then orvane's peak memory at 1 and 200 entries. Prints a
# Markdown table.
#   bench/batch.sh [BUILD [ENGINE [BASELINE]]]
# BUILD holds orvane and its stand-ins (build-bench); ENGINE is the yt-dlp
# to use, a launcher or a zip release (Debian's by default); BASELINE, if
# given, is another orvane (an earlier build) measured beside this one.
# Needs hyperfine, GNU time, python3 and yt-dlp (bench/run.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-$PWD/build-bench}
engine=${2:-$(PATH=/usr/bin:/bin command -v yt-dlp)}
baseline=${3:-}
source test/media_server.sh
work=$(mktemp -d)
cleanup() {
  stop_media_server
  rm -rf "$work"
}
trap cleanup EXIT

start_media_server "$work"
port=$media_server_port

mkdir -p "$work/home/Desktop" "$work/run" "$work/tools"
cp "$bin/stand-ins/xdg-open" "$work/tools/"  # no desktop here: a stand-in shows the folder
ln -s "$(realpath "$engine")" "$work/tools/yt-dlp"
folder=$work/home/Desktop/orvane
export HOME=$work/home
export PATH=$work/tools:/usr/bin:/bin
cd "$work/run"

# The floor: yt-dlp's own entry point called in one Python, as the helper
# calls it, with nothing around it.
cat > "$work/floor.py" <<'FLOOR'
import os, sys, zipfile
engine, folder, urls = sys.argv[1:]
sys.path.insert(0, engine if zipfile.is_zipfile(engine) else os.path.dirname(os.path.realpath(engine)))
import yt_dlp
os.chdir(folder)
for url in open(urls).read().splitlines():
    try:
        yt_dlp.main(["--ignore-config", "-f", "best", "--", url])
        status = 0
    except SystemExit as exit_request:
        status = exit_request.code
    print("変換完了" if not status else "DLに失敗しました", flush=True)
FLOOR

cat > "$work/loop.sh" <<LOOP
cd "$folder"
while IFS= read -r url; do
  if "$engine" --ignore-config -f best -- "\$url"; then echo 変換完了; else echo DLに失敗しました; fi
done < "$work/run/youtube_url.txt"
LOOP

for entries in 1 10 50; do
  for i in $(seq "$entries"); do echo "http://127.0.0.1:$port/video-$i.mp4"; done > youtube_url.txt
  runs=$(( entries == 50 ? 3 : 5 ))
  others=()
  [[ -n "$baseline" ]] && others=(-n "baseline" "$baseline MP4")
  hyperfine --runs "$runs" --prepare "rm -rf '$folder' && mkdir -p '$folder'" \
    --export-json "$work/batch-$entries.json" \
    -n "orvane" "$bin/orvane MP4" "${others[@]}" \
    -n "in-process floor" "python3 $work/floor.py '$engine' '$folder' '$work/run/youtube_url.txt'" \
    -n "shell loop" "sh $work/loop.sh" \
    -n "yt-dlp -a" "cd '$folder' && '$engine' --ignore-config -f best -a '$work/run/youtube_url.txt'" \
    >/dev/null 2>&1
done

peak() {
  for i in $(seq "$1"); do echo "http://127.0.0.1:$port/video-$i.mp4"; done > youtube_url.txt
  rm -rf "$folder"
  /usr/bin/time -f %M "$bin/orvane" MP4 2>&1 >/dev/null | tail -n 1
}
peak_1=$(peak 1)
peak_200=$(peak 200)

python3 - "$work" "$peak_1" "$peak_200" <<'PY'
import json, os, sys
work, peak_1, peak_200 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
names = ["orvane", "baseline", "in-process floor", "shell loop", "yt-dlp -a"]
table = {}
for entries in (1, 10, 50):
    table[entries] = {r["command"]: r["mean"] for r in
                      json.load(open(os.path.join(work, f"batch-{entries}.json")))["results"]}
names = [name for name in names if name in table[1]]
ratios = [name for name in names if name != "orvane"]
print("| entries | " + " | ".join(names) + " | " +
      " | ".join(f"orvane / {name}" for name in ratios) + " |")
print("|---" * (1 + len(names) + len(ratios)) + "|")
for entries, results in table.items():
    print(f"| {entries} | " + " | ".join(f"{results[name]:.2f} s" for name in names) + " | " +
          " | ".join(f"{results['orvane'] / results[name]:.2f}x" for name in ratios) + " |")
print(f"\nPeak memory: {peak_1 / 1024:.1f} MB at 1 entry, {peak_200 / 1024:.1f} MB at 200 "
      f"({peak_200 / peak_1:.2f}x)")
PY
