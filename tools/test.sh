#!/usr/bin/env bash
# Builds orvane and runs every test, from a fresh Debian machine on: the
# Linux suite with CTest, then the Windows suite, cross-built, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh --windows
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
ctest --test-dir build --output-on-failure
tools/test_windows.sh
