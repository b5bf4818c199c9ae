#!/usr/bin/env bash
# Installs with apt-get what building, running and testing orvane needs on
# Debian, skipping the network when everything is there already.
#   tools/install_deps.sh            the Linux build, its tests and yt-dlp
#   tools/install_deps.sh --windows  also the cross compiler and Wine
set -euo pipefail

packages=(cmake ninja-build g++ googletest python3 yt-dlp xdg-utils)
if [[ "${1:-}" == "--windows" ]]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64)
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
