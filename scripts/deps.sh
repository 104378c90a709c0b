#!/usr/bin/env bash
# The Debian packages the kit needs, in two sets, and makes sure those asked for are present.
# As root it installs what is missing; otherwise it names the packages and stops.
#
#   bash scripts/deps.sh build         what building and running the programs needs
#   bash scripts/deps.sh test          that and what the tests, checks and package need
#   bash scripts/deps.sh --list SET    the names only, one a line (debian/control says the same)
set -euo pipefail

# Building: the compiler, CMake with Ninja, and the libraries the programs use: lhasa for the
# archives, ncurses for terminfo, the CUPS headers (the library is loaded when a spooler is
# used), libarchive for zipped kits.
build_packages=(cmake g++ ninja-build pkg-config liblhasa-dev libncurses-dev libcups2-dev
  libarchive-dev)

# Testing: ncurses-base and ncurses-term (xterm-direct's) hold the terminfo entries the terminal
# matrix test runs under;
# libvterm-dev is that test's independent terminal. cups is the private print server of the
# spooler tests, cups-filters and cups-ppdc the driver with a filter chain of one of its queues,
# cups-client the `lp` the spooler benchmark is paired with; lhasa the archiver the installation
# benchmark is paired with; jlha-utils and mtools make the sample kit's compressed archives and
# diskette images; dosfstools checks the images; fdisk's sfdisk writes the partition tables of
# the hard-disk images, and dosbox is the second DOS that lists what was installed in one.
# clang, its fuzzer and sanitizer runtimes, clang-format and clang-tidy: the fuzz targets and
# the source checks; the ARM cross compilers and python3 the compile check for ARM boards; debhelper, fakeroot and lintian the Debian
# package; qemu-user runs the arm64 tests.
test_packages=(ncurses-base ncurses-term libgtest-dev libbenchmark-dev libvterm-dev cups cups-filters
  cups-ppdc cups-client tmux jlha-utils lhasa mtools dosfstools fdisk dosbox clang
  libclang-rt-14-dev clang-format clang-tidy g++-aarch64-linux-gnu g++-arm-linux-gnueabihf python3 debhelper
  fakeroot lintian dpkg-dev qemu-user)

packages_of() {
  case "$1" in
    build) printf '%s\n' "${build_packages[@]}" ;;
    test) printf '%s\n' "${build_packages[@]}" "${test_packages[@]}" ;;
    *) echo "usage: bash scripts/deps.sh [--list] build|test" >&2; exit 2 ;;
  esac
}

if [ "${1:-}" = --list ]; then
  packages_of "${2:-}"
  exit 0
fi
mapfile -t packages < <(packages_of "${1:-}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  # Another apt or dpkg run (an update, a parallel build) may hold the package manager's lock;
  # apt waits for it rather than failing at once.
  lock_wait=(-o DPkg::Lock::Timeout=900)
  echo "(if another apt or dpkg run holds the package manager's lock, this waits up to 15 minutes" \
    "for it)"
  export DEBIAN_FRONTEND=noninteractive
  apt-get "${lock_wait[@]}" update -qq
  apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Please install these Debian packages first (as root):" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
