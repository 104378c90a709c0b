#!/usr/bin/env bash
# The main job: build the kit, lay out the sample distribution with the kit builder, and run
# INSTALL from it in this terminal, installing into a scratch folder.
#
#   bash scripts/main.sh              the sample kit in one folder on drive A:
#   bash scripts/main.sh --diskettes  the sample kit on three diskettes in drive A: (720 KB);
#                                     press Ctrl-F4 to put the next diskette in the drive
#   bash scripts/main.sh --images     the same three diskettes as 720 KB FAT12 images in
#                                     drive A:, INSTALL run from the kit's program folder D:
set -euo pipefail
cd "$(dirname "$0")/.."

layout=single
case "${1:-}" in
  "") ;;
  --diskettes) layout=diskettes ;;
  --images) layout=images ;;
  *) echo "usage: bash scripts/main.sh [--diskettes | --images]" >&2; exit 2 ;;
esac

bash scripts/deps.sh
cmake -S . -B build/main -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUREL_TESTS=OFF >/dev/null
cmake --build build/main -j "$(nproc)"

build=$PWD/build/main
kit=$build/sample-kit
scratch=$build/scratch
rm -rf "$kit" "$scratch"
mkdir -p "$scratch"

builder_args=(--install "$build/installer/INSTALL.EXE" --veldro "$build/docprint/VELDRO.EXE"
  --list "$build/tools/list_com/LIST.COM")
if [ "$layout" = single ]; then
  "$build/tools/kitbuilder/kitbuilder" --single "${builder_args[@]}" "$kit"
  program_dir=$kit
  export QUREL_DRIVE_A="$kit"
  export QUREL_DRIVE_A_TYPE=hd
elif [ "$layout" = diskettes ]; then
  "$build/tools/kitbuilder/kitbuilder" "${builder_args[@]}" "$kit"
  program_dir=$kit/DISK1
  export QUREL_DRIVE_A="$kit/DISK1:$kit/DISK2:$kit/DISK3"
  export QUREL_DRIVE_A_TYPE=720
else
  # The programs are too big for a diskette: INSTALL runs from the program folder on D:, and
  # the input location to give it is A:\.
  "$build/tools/kitbuilder/kitbuilder" --images "${builder_args[@]}" "$kit"
  program_dir=$kit/PROGRAM
  export QUREL_DRIVE_A="$kit/DISK1.IMG:$kit/DISK2.IMG:$kit/DISK3.IMG"
  unset QUREL_DRIVE_A_TYPE
  export QUREL_DRIVE_D="$program_dir"
fi
# Drive C: is the scratch folder: INSTALL's default output location C:\QUREL\ lands there.
export QUREL_DRIVE_C="$scratch"
export QUREL_DRIVE_C_TYPE=hd

echo "Sample kit:  $kit"
echo "Drive A:     the kit; drive C: $scratch"
[ "$layout" != single ] && echo "When INSTALL asks for another diskette, press Ctrl-F4, then any key."
[ "$layout" = images ] && echo "Drive D:     the program folder; give A:\\ as the input location."

if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "Not a terminal: INSTALL needs one. Run it yourself in a terminal:"
  settings="QUREL_DRIVE_A='$QUREL_DRIVE_A'"
  [ -n "${QUREL_DRIVE_A_TYPE:-}" ] && settings="$settings QUREL_DRIVE_A_TYPE=$QUREL_DRIVE_A_TYPE"
  [ -n "${QUREL_DRIVE_D:-}" ] && settings="$settings QUREL_DRIVE_D='$QUREL_DRIVE_D'"
  echo "  cd '$program_dir' && $settings \\"
  echo "    QUREL_DRIVE_C='$scratch' ./INSTALL.EXE"
  exit 0
fi
cd "$program_dir"
status=0
./INSTALL.EXE || status=$?
echo
echo "INSTALL ended with exit code $status; the installed files are in $scratch"
exit "$status"
