#!/usr/bin/env bash
# Measures orvane against floors, side by side in one run, and prints a
# Markdown table of the figures and their ratios:
#   1. start-up: `orvane` without an argument against a C program that
#      prints the same two lines;
#   2. per entry: `orvane MP4` over 500 entries with a stand-in engine that
#      exits at once, against a shell loop starting that engine 500 times;
#   3. decoding: reading a 64 MB Shift_JIS list against Python 3's reader;
#   4. memory: peak RSS of a run over a 100,000-entry list, of reading a
#      64 MB list of one-character lines (32 million entries), and of
#      reading the 64 MB list of 3., whose Japanese grows in UTF-8;
#   5. the batch with the real engine (bench/batch.sh).
# Needs hyperfine, GNU time and Google Benchmark (installed when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
tools/install_deps.sh --bench

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=ON \
  -DORVANE_BENCHMARKS=ON >/dev/null
cmake --build build-bench >/dev/null
bin=$root/build-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 bench/floor.c -o "$work/floor"

mkdir -p "$work/home/Desktop" "$work/run"
export HOME=$work/home
export PATH=$bin/stand-ins:$PATH
cd "$work/run"

# 1. Start-up.
hyperfine -N --warmup 50 --runs 500 --export-json "$work/startup.json" \
  "$bin/orvane" "$work/floor" >/dev/null

# 2. Per entry: the same engine, arguments and folder both ways.
for _ in $(seq 500); do printf 'https://v.example/instant\r\n'; done > youtube_url.txt
mkdir -p "$HOME/Desktop/orvane"
cat > "$work/loop.sh" <<LOOP
cd "$HOME/Desktop/orvane"
for i in \$(seq 500); do
  "$bin/stand-ins/yt-dlp" --ignore-config -f best -- https://v.example/instant
  echo 変換完了
done
LOOP
hyperfine --warmup 2 --runs 15 --export-json "$work/entries.json" \
  -n "orvane MP4 (500 entries)" "$bin/orvane MP4 >/dev/null" \
  -n "shell loop (500 starts)" "sh $work/loop.sh >/dev/null" >/dev/null

# 3. Decoding a 64 MB list.
python3 - "$work/big.txt" <<'PY'
import sys
line = ("https://www.video.example/watch?v=%08d&t=テスト日本ｱｲ\r\n")
with open(sys.argv[1], "wb") as f:
    written, i = 0, 0
    while written < 64 * 1024 * 1024:
        data = (line % i).encode("shift_jis")
        f.write(data)
        written += len(data)
        i += 1
PY
hyperfine --warmup 1 --runs 10 --export-json "$work/decode.json" \
  -n "orvane reader" "$bin/read_list $work/big.txt" \
  -n "python3 shift_jis" "python3 -c 'open(\"$work/big.txt\", encoding=\"shift_jis\").read()'" \
  >/dev/null

# 4. Peak memory over 100,000 entries, and for a list of one-character
#    lines, read, checked and counted whole (an unknown format stops the run
#    at its first entry).
for _ in $(seq 100000); do printf 'https://v.example/instant?entry\r\n'; done > youtube_url.txt
list_bytes=$(stat -c %s youtube_url.txt)
peak_kb=$(/usr/bin/time -f %M "$bin/orvane" MP4 2>&1 >/dev/null | tail -n 1)
python3 -c "import sys; sys.stdout.write('a\n' * (32 << 20))" > youtube_url.txt
short_bytes=$(stat -c %s youtube_url.txt)
short_peak_kb=$(/usr/bin/time -f %M "$bin/orvane" WAV 2>&1 >/dev/null | tail -n 1)
big_bytes=$(stat -c %s "$work/big.txt")
big_peak_kb=$(/usr/bin/time -f %M "$bin/read_list" "$work/big.txt" 2>&1 >/dev/null | tail -n 1)

"$bin/decode_benchmark" --benchmark_filter='/100000' --benchmark_format=json \
  >"$work/decoder.json" 2>/dev/null

python3 - "$work" "$list_bytes" "$peak_kb" "$short_bytes" "$short_peak_kb" "$big_bytes" \
  "$big_peak_kb" <<'PY'
import json, os, platform, subprocess, sys
work = sys.argv[1]
list_bytes, peak_kb, short_bytes, short_peak_kb, big_bytes, big_peak_kb = map(int, sys.argv[2:])
def means(name):
    return [r["mean"] for r in json.load(open(os.path.join(work, name)))["results"]]
startup, floor = means("startup.json")
orvane_entries, loop = means("entries.json")
reader, python = means("decode.json")
def budget_kb(size):
    return 2 * size / 1024 + 4096
decoder = {b["name"]: b["bytes_per_second"] / 2**20
           for b in json.load(open(os.path.join(work, "decoder.json")))["benchmarks"]}
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"Machine: {cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}\n")
print("| measure | orvane | floor | ratio | target |")
print("|---|---|---|---|---|")
print(f"| start-up, no argument | {startup*1e3:.2f} ms | {floor*1e3:.2f} ms (C program) | {startup/floor:.2f}x | within 2x |")
print(f"| 500 entries, instant engine | {orvane_entries*1e3:.0f} ms | {loop*1e3:.0f} ms (shell loop) | {orvane_entries/loop:.3f}x | at most 1.02x |")
print(f"| read a 64 MB Shift_JIS list | {reader*1e3:.0f} ms | {python*1e3:.0f} ms (Python 3) | {python/reader:.1f}x faster | at least 5x faster |")
for name, size, peak in (("100,000 entries", list_bytes, peak_kb),
                         ("32 million one-character entries", short_bytes, short_peak_kb),
                         ("reading URLs with Japanese", big_bytes, big_peak_kb)):
    print(f"| peak RSS, {name} ({size/2**20:.1f} MB list) | {peak/1024:.1f} MB | {budget_kb(size)/1024:.1f} MB (2x list + 4 MB) | {peak/budget_kb(size):.2f}x of budget | at most 1x |")
for name, speed in sorted(decoder.items()):
    print(f"\nGoogle Benchmark {name}: {speed:.0f} MiB/s", end="")
print()
PY

echo
echo "Batch with the real engine:"
"$root/bench/batch.sh" "$bin"
