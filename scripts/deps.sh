#!/usr/bin/env bash
# Makes sure the Debian packages that building and testing the kit need are present.
# As root it installs what is missing; otherwise it names the packages and stops.
set -euo pipefail

# ncurses-base holds the terminfo entries the terminal matrix test runs under; libvterm-dev is
# that test's independent terminal. cups is the private print server of the spooler tests;
# lhasa the archiver the installation benchmark is paired with. clang, its fuzzer and sanitizer
# runtimes, clang-format and clang-tidy: the fuzz targets and the source checks of
# scripts/test.sh; the ARM cross compilers and python3 its compile check for ARM boards.
packages=(cmake g++ make pkg-config libncurses-dev ncurses-base liblhasa-dev libgtest-dev
  libbenchmark-dev libvterm-dev libcups2-dev cups tmux jlha-utils lhasa mtools dosfstools clang
  libclang-rt-14-dev clang-format clang-tidy ninja-build g++-aarch64-linux-gnu g++-arm-linux-gnueabihf
  python3)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Please install these Debian packages first (as root):" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
