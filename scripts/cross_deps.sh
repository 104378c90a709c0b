#!/usr/bin/env bash
# The Debian packages a cross build for an ARM board needs: Debian's cross tool chain for the
# architecture, the kit's libraries of that architecture (multiarch) and its pkgconf (the
# <triplet>-pkg-config a cross package build asks), with qemu-user to run what is built. As root it adds the architecture to dpkg and installs what is missing;
# otherwise it names the packages and stops.
#
#   bash scripts/cross_deps.sh arm64|armhf
set -euo pipefail

arch=${1:-}
case "$arch" in
  arm64 | armhf) ;;
  *) echo "usage: bash scripts/cross_deps.sh arm64|armhf" >&2; exit 2 ;;
esac

arch_packages=(pkgconf liblhasa-dev libncurses-dev libcups2-dev libarchive-dev libgtest-dev libvterm-dev)
packages=("crossbuild-essential-$arch" qemu-user cmake ninja-build pkg-config debhelper
  "${arch_packages[@]/%/:$arch}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Please install these Debian packages first (as root, after" >&2
  echo "dpkg --add-architecture $arch && apt-get update):" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
echo "(if another apt or dpkg run holds the package manager's lock, this waits up to 15 minutes" \
  "for it)"
lock_wait=(-o DPkg::Lock::Timeout=900)
export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
apt-get "${lock_wait[@]}" update -qq
apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
