#!/usr/bin/env bash
# The main job: build the kit, lay out the sample distribution with the kit builder, and install
# Qurel from it with qurel-kit in this terminal, into a scratch folder as drive C:.
#
#   bash scripts/main.sh              the sample kit in one folder
#   bash scripts/main.sh --diskettes  the sample kit on three diskette folders
#   bash scripts/main.sh --images     the same three diskettes as 720 KB FAT12 images
#
# With several diskettes INSTALL asks for each one and the drive puts it in: press any key.
set -euo pipefail
cd "$(dirname "$0")/.."

layout=single
case "${1:-}" in
  "") ;;
  --diskettes) layout=diskettes ;;
  --images) layout=images ;;
  *) echo "usage: bash scripts/main.sh [--diskettes | --images]" >&2; exit 2 ;;
esac

bash scripts/deps.sh build
# The images are made with mtools, and only archives compressed by jlha fit on them (the lha
# of lhasa only extracts).
if [ "$layout" = images ] && ! { command -v mformat && command -v jlha; } >/dev/null; then
  echo "--images needs mtools and jlha: apt-get install mtools jlha-utils" >&2
  exit 1
fi
cmake -S . -B build/main -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUREL_TESTS=OFF -DQUREL_BENCH=OFF \
  >/dev/null
cmake --build build/main -j "$(nproc)"

build=$PWD/build/main
kit=$build/sample-kit
scratch=$build/scratch
rm -rf "$kit" "$scratch"
mkdir -p "$scratch"

builder_args=(--install "$build/installer/INSTALL.EXE" --veldro "$build/docprint/VELDRO.EXE"
  --list "$build/tools/list_com/LIST.COM")
case "$layout" in
  single)
    "$build/tools/kitbuilder/kitbuilder" --single "${builder_args[@]}" "$kit"
    diskettes=("$kit") ;;
  diskettes)
    "$build/tools/kitbuilder/kitbuilder" "${builder_args[@]}" "$kit"
    diskettes=("$kit/DISK1" "$kit/DISK2" "$kit/DISK3") ;;
  images)
    "$build/tools/kitbuilder/kitbuilder" --images "${builder_args[@]}" "$kit"
    diskettes=("$kit/DISK1.IMG" "$kit/DISK2.IMG" "$kit/DISK3.IMG") ;;
esac

command=("$build/bin/qurel-kit" --to "$scratch" "${diskettes[@]}")
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "Not a terminal: INSTALL needs one. Run it yourself in a terminal:"
  printf ' %q' "${command[@]}"
  echo
  exit 0
fi
exec "${command[@]}"
