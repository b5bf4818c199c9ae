#!/usr/bin/env bash
# Builds orvane and runs every test, from a fresh Debian machine on:
#   1. the Linux suite (CTest): unit, process and end-to-end tests;
#   2. the same suite built with AddressSanitizer and UBSan;
#   3. a one-minute fuzz run of the list reader;
#   4. the .deb, installed with apt and run once;
#   5. the Windows suite, cross-built, under Wine, and the Windows zip.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh --test

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=ON -DORVANE_WERROR=ON
cmake --build build
ctest --test-dir build -j2 --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON \
  -DORVANE_TESTS=ON -DORVANE_WERROR=ON
cmake --build build-asan
ctest --test-dir build-asan -j2 --output-on-failure

tools/fuzz.sh 60
tools/test_package.sh
tools/test_windows.sh
