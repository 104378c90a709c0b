#!/usr/bin/env bash
# The test suite for 64-bit ARM boards (a Raspberry Pi 3, 4 or 5 with a 64-bit system), run
# under user-mode emulation: a cross build with Debian's aarch64 compiler against the arm64
# libraries of multiarch, every test program run by qemu-aarch64 (CMake's cross-compiling
# emulator). As root it adds the arm64 architecture to dpkg and installs what is missing.
#
#   bash scripts/arm64_tests.sh
#
# Left out where the kernel cannot start arm64 programs by itself (no binfmt_misc entry for
# qemu-aarch64, as in most containers and CI machines; with qemu-user-binfmt or
# qemu-user-static registered they run too):
#  - the tests that start the kit's own programs as child programs (INSTALL.EXE, VELDRO.EXE,
#    LIST.COM, the kit builder, qurel-kit, veldro, the terminal demo), directly, on a
#    pseudo-terminal or in a tmux pane: those programs are arm64 programs, and only the test
#    program itself runs under the emulator;
#  - Spawn.FailureReasons: qemu-user runs posix_spawn's vfork as a fork, so the reason an exec
#    failed never comes back to the parent, and every start looks successful.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

arm64_packages=(liblhasa-dev:arm64 libncurses-dev:arm64 libcups2-dev:arm64 libarchive-dev:arm64
  libgtest-dev:arm64 libvterm-dev:arm64)
host_packages=(g++-aarch64-linux-gnu qemu-user cmake ninja-build pkg-config)
missing=()
for p in "${host_packages[@]}" "${arm64_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Please install these Debian packages first (as root, after" >&2
    echo "dpkg --add-architecture arm64 && apt-get update):" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

child_programs='^(Program\.|AnswerLine\.|CupsServerGone\.|CupsProgram\.|Printers/EndedInputProgram\.'
child_programs+='|Pagers/ListCom\.|Terminals/ListComCharset\.|KitCommand\.|StandardOptions\.'
child_programs+='|VeldroCommand\.|WholeInstallation\.|Runs/InstallInTerminal\.'
child_programs+='|Terminals/TerminalMatrix\.|TerminalLines\.|TmuxPane\.|TerminalFace\.NotATerminal'
child_programs+='|NetworkProgram\.|SpoolerEnd\.|Ways/JobOnServer\.)'
left_out="$child_programs|^Spawn\.FailureReasons\$"
if grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-aarch64; then
  left_out='^Spawn\.FailureReasons$'
fi

jobs=$(nproc)
cmake -S . -B build/arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUREL_WERROR=ON -DQUREL_BENCH=OFF >/dev/null
built=$SECONDS
cmake --build build/arm64 -j "$jobs"
echo "== arm64 build: $((SECONDS - built)) s"
tested=$SECONDS
# The emulator makes every test several times slower than on the host.
ctest --test-dir build/arm64 -j "$jobs" --output-on-failure --timeout 900 -E "$left_out"
echo "== arm64 tests under qemu-aarch64: $((SECONDS - tested)) s (left out: $left_out)"
echo "== arm64 in all: $((SECONDS - start)) s"
