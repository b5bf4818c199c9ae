#!/usr/bin/env bash
# Installs with apt-get what building, running and testing orvane needs on
# Debian, skipping the network when everything is there already.
#   tools/install_deps.sh          building and running orvane on Linux
#   tools/install_deps.sh --test   also what every test needs: GoogleTest, the
#                                  mingw-w64 cross compiler and Wine, clang and
#                                  the libFuzzer runtime of its version,
#                                  dpkg-dev and lintian for the .deb, the
#                                  tools the test scripts call, and the
#                                  ja_JP.UTF-8 locale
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
    # libgtest-dev: GoogleTest built, for the Linux trees; googletest: its
    # source, for the cross-built Windows tests.
    install googletest libgtest-dev python3 g++-mingw-w64-x86-64-posix wine wine64 clang \
      dpkg-dev lintian
    # libFuzzer comes with clang's runtime, packaged per clang version.
    install "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
    # What the test scripts and tests call: script (bsdutils), unshare and
    # mount, timeout and mkfifo, perl, iconv and gzip, cpack's zip; Wine's
    # own fonts for its console.
    install bsdutils util-linux mount coreutils perl-base libc-bin gzip fonts-wine locales
    # Wine's Japanese (its code page 932 and its interface language) needs the
    # glibc locale: without it, Wine's terminal turns Japanese into "?".
    if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
      echo "Making the locale ja_JP.UTF-8" >&2
      "${sudo[@]}" localedef -i ja_JP -c -f UTF-8 -A /usr/share/locale/locale.alias ja_JP.UTF-8
    fi
    ;;&
  --bench)
    install hyperfine time libbenchmark-dev
    ;;
esac
