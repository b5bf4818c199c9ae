#!/usr/bin/env bash
# Builds the list reader's libFuzzer target with clang and runs it from the
# committed seed corpus for SECONDS (default 60). New finds go to a
# temporary folder; the committed corpus is only read.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF
cmake --build build-fuzz --target list_reader_fuzzer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-fuzz/list_reader_fuzzer -max_total_time="$seconds" -timeout=10 -max_len=4096 \
  -print_final_stats=1 -artifact_prefix=build-fuzz/ "$work" fuzz/corpus
