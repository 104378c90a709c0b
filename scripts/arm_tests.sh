#!/usr/bin/env bash
# The test suite for ARM boards, run under user-mode emulation: for 64-bit ARM (arm64: a
# Raspberry Pi 3, 4 or 5 with a 64-bit system) or 32-bit ARM (armhf: the 32-bit userland many
# Raspberry Pi systems run), a cross build with Debian's cross compiler against that
# architecture's libraries of multiarch, every test program run by qemu-aarch64 or qemu-arm
# (CMake's cross-compiling emulator). As root it adds the architecture to dpkg and installs what
# is missing (scripts/cross_deps.sh).
#
#   bash scripts/arm_tests.sh arm64|armhf
#
# Many tests start the kit's own programs as children (INSTALL.EXE, VELDRO.EXE, LIST.COM, the
# kit builder, qurel-kit, veldro), which are ARM programs too: for those the kernel must hand
# them to the emulator (binfmt_misc). Where the system has no such entry, the tests run in a
# user namespace of their own with a private binfmt_misc entry (Linux 6.7 and later), which
# nothing outside that namespace sees. Where neither is possible, the tests that start child
# programs are left out (the list below).
#
# Always left out:
#  - Spawn.FailureReasons: qemu-user runs posix_spawn's vfork as a fork, so the reason an exec
#    failed never comes back to the parent, and every start looks successful.
# Left out in the private namespace, where they fail or hang and on the host do not: the tests
# whose jobs the private CUPS server must print (CupsQueue, CupsTextQueue, CupsProgram,
# Queue/HeldQueue, CupsWithoutHistory, Encodings/TextOnlyQueue, Documents/TextOnlyNoPage,
# ScriptedCupsQueue; presumably because the server runs its filters as the lp user, whom the
# namespace does not map), and NeverLoseAFile.AnUnreadableConfigurationIsKept (not examined
# further).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

arch=${1:-}
# The emulator, the tool chain's file and the binfmt_misc entry's ELF class and machine.
case "$arch" in
  arm64)
    emulator=qemu-aarch64 toolchain=cmake/aarch64-linux-gnu.cmake
    elf='\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
    ;;
  armhf)
    emulator=qemu-arm toolchain=cmake/arm-linux-gnueabihf.cmake
    elf='\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00'
    ;;
  *) echo "usage: bash scripts/arm_tests.sh arm64|armhf" >&2; exit 2 ;;
esac
bash scripts/cross_deps.sh "$arch"

# The tests that start ARM programs as children: directly, on a pseudo-terminal or in tmux.
child_programs='^(Program\.|AnswerLine\.|CupsServerGone\.|CupsProgram\.|Printers/EndedInputProgram\.'
child_programs+='|Pagers/ListCom\.|Terminals/ListComCharset\.|KitCommand\.|StandardOptions\.'
child_programs+='|VeldroCommand\.|WholeInstallation\.|Runs/InstallInTerminal\.'
child_programs+='|Terminals/TerminalMatrix\.|TerminalLines\.|TmuxPane\.|TerminalFace\.NotATerminal'
child_programs+='|NetworkProgram\.|SpoolerEnd\.|Ways/JobOnServer\.)'
always='^Spawn\.FailureReasons$'
in_namespace='^(CupsQueue\.|CupsTextQueue\.|CupsProgram\.|Queue/HeldQueue\.|CupsWithoutHistory\.'
in_namespace+='|Encodings/TextOnlyQueue\.|Documents/TextOnlyNoPage\.|ScriptedCupsQueue\.'
in_namespace+='|NeverLoseAFile\.AnUnreadableConfigurationIsKept$)'

# The binfmt_misc entry for the architecture's programs (ELF, little-endian, its class and
# machine).
binfmt_entry=":qurel-$arch:M::\\x7fELF$elf"
binfmt_entry+=':\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
binfmt_entry+=":$(command -v "$emulator"):F"
# Runs its arguments in a user and mount namespace of their own with the entry registered.
in_private_binfmt() {
  unshare --user --map-root-user --mount bash -c '
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
      printf "%s" "$0" > /proc/sys/fs/binfmt_misc/register && exec "$@"' "$binfmt_entry" "$@"
}

jobs=$(nproc)
build=build/$arch
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DQUREL_WERROR=ON -DQUREL_BENCH=OFF >/dev/null
built=$SECONDS
cmake --build "$build" -j "$jobs"
echo "== $arch build: $((SECONDS - built)) s"
tested=$SECONDS
# The tests run with jlha-utils' archiver as `lha` (scripts/test.sh runs them with lhasa's):
# which of the two Debian alternatives /usr/bin/lha is depends on the order of installation.
lha_folder=$PWD/build/lha-jlha
mkdir -p "$lha_folder"
ln -sfn "$(command -v jlha)" "$lha_folder/lha"
export PATH="$lha_folder:$PATH"
# The emulator makes every test several times slower than on the host.
run_tests=(ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 900)
if grep -qs '^enabled' "/proc/sys/fs/binfmt_misc/$emulator"; then
  how="the system's binfmt_misc entry"
  left_out=$always
  "${run_tests[@]}" -E "$left_out"
elif in_private_binfmt "$build/bin/qurel-kit" --version >/dev/null 2>&1; then
  how="a private binfmt_misc entry in a user namespace"
  left_out="$always|$in_namespace"
  in_private_binfmt "${run_tests[@]}" -E "$left_out"
else
  how="no binfmt_misc entry: the tests that start $arch programs are left out"
  left_out="$always|$child_programs"
  "${run_tests[@]}" -E "$left_out"
fi
echo "== $arch tests under $emulator ($how): $((SECONDS - tested)) s"
echo "   left out: $left_out"
echo "== $arch in all: $((SECONDS - start)) s"
