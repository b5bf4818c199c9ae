#!/usr/bin/env bash
# Installs with apt-get what building, running and testing orvane needs on
# Debian, skipping the network when everything is there already.
#   tools/install_deps.sh          building and running orvane on Linux
#   tools/install_deps.sh --test   also what every test needs: GoogleTest, the
#                                  mingw-w64 cross compiler and Wine, clang and
#                                  the libFuzzer runtime of its version, and
#                                  dpkg-dev and lintian for the .deb
#   tools/install_deps.sh --bench  what --test installs, and hyperfine, GNU
#                                  time and Google Benchmark
set -euo pipefail

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
updated=

# install PACKAGE...: installs those that are not installed yet.
install() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "Installing: ${missing[*]}" >&2
  if [[ -z "$updated" ]]; then
    "${sudo[@]}" apt-get update
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}

install cmake ninja-build g++ yt-dlp xdg-utils
case "${1:-}" in
  --test | --bench)
    install googletest python3 g++-mingw-w64-x86-64-posix wine wine64 clang dpkg-dev lintian
    # libFuzzer comes with clang's runtime, packaged per clang version.
    install "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
    ;;&
  --bench)
    install hyperfine time libbenchmark-dev
    ;;
esac
