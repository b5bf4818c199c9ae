#!/usr/bin/env bash
# The batch with the real engine against a media server on 127.0.0.1,
# side by side in one run: orvane against a shell loop that starts the same
# engine once per entry and against the engine's own batch mode
# (yt-dlp -a), at 1, 10 and 50 small entries, each with a name of its own;
# then orvane's peak memory at 1 and 200 entries. Prints a Markdown table.
# Needs hyperfine, GNU time, python3 and yt-dlp (bench/run.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-$PWD/build-bench}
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
folder=$work/home/Desktop/orvane
engine=$(PATH=/usr/bin:/bin command -v yt-dlp)
export HOME=$work/home
export PATH=$work/tools:/usr/bin:/bin
cd "$work/run"

cat > "$work/loop.sh" <<LOOP
cd "$folder"
while IFS= read -r url; do
  if "$engine" --ignore-config -f best -- "\$url"; then echo 変換完了; else echo DLに失敗しました; fi
done < "$work/run/youtube_url.txt"
LOOP

for entries in 1 10 50; do
  for i in $(seq "$entries"); do echo "http://127.0.0.1:$port/video-$i.mp4"; done > youtube_url.txt
  runs=$(( entries == 50 ? 3 : 5 ))
  hyperfine --runs "$runs" --prepare "rm -rf '$folder' && mkdir -p '$folder'" \
    --export-json "$work/batch-$entries.json" \
    -n "orvane" "$bin/orvane MP4" \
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
print("| entries | orvane | shell loop | yt-dlp -a | orvane / loop | orvane / -a |")
print("|---|---|---|---|---|---|")
for entries in (1, 10, 50):
    results = {r["command"]: r["mean"] for r in
               json.load(open(os.path.join(work, f"batch-{entries}.json")))["results"]}
    orvane, loop, batch = results["orvane"], results["shell loop"], results["yt-dlp -a"]
    print(f"| {entries} | {orvane:.2f} s | {loop:.2f} s | {batch:.2f} s | "
          f"{orvane / loop:.2f}x | {orvane / batch:.1f}x |")
print(f"\nPeak memory: {peak_1 / 1024:.1f} MB at 1 entry, {peak_200 / 1024:.1f} MB at 200 "
      f"({peak_200 / peak_1:.2f}x)")
PY
