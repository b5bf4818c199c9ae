#!/usr/bin/env bash
# Installs with apt-get what building, running and testing orvane needs on
# Debian, skipping the network when everything is there already.
#   tools/install_deps.sh         building and running orvane on Linux
#   tools/install_deps.sh --test  also what every test needs: GoogleTest, the
#                                 mingw-w64 cross compiler and Wine, clang's
#                                 libFuzzer, and dpkg-dev for the .deb
set -euo pipefail

packages=(cmake ninja-build g++ yt-dlp xdg-utils)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(googletest python3 g++-mingw-w64-x86-64-posix wine wine64 clang libclang-rt-14-dev
             dpkg-dev lintian)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
