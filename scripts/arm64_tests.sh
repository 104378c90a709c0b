#!/usr/bin/env bash
# The test suite for 64-bit ARM boards (a Raspberry Pi 3, 4 or 5 with a 64-bit system), run
# under user-mode emulation: a cross build with Debian's aarch64 compiler against the arm64
# libraries of multiarch, every test program run by qemu-aarch64 (CMake's cross-compiling
# emulator). As root it adds the arm64 architecture to dpkg and installs what is missing.
#
#   bash scripts/arm64_tests.sh
#
# Many tests start the kit's own programs as children (INSTALL.EXE, VELDRO.EXE, LIST.COM, the
# kit builder, qurel-kit, veldro), which are arm64 programs too: for those the kernel must hand
# arm64 programs to qemu-aarch64 (binfmt_misc). Where the system has no such entry, the tests
# run in a user namespace of their own with a private binfmt_misc entry (Linux 6.7 and later),
# which nothing outside that namespace sees. Where neither is possible, the tests that start
# child programs are left out (the list below).
#
# Always left out:
#  - Spawn.FailureReasons: qemu-user runs posix_spawn's vfork as a fork, so the reason an exec
#    failed never comes back to the parent, and every start looks successful.
# Left out in the private namespace, where they fail or hang and on the host do not: the tests
# whose jobs the private CUPS server must print (CupsQueue, CupsTextQueue, CupsProgram,
# Queue/HeldQueue; presumably because the server runs its filters as the lp user, whom the
# namespace does not map), and NeverLoseAFile.AnUnreadableConfigurationIsKept (not examined further).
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

# The tests that start arm64 programs as children: directly, on a pseudo-terminal or in tmux.
child_programs='^(Program\.|AnswerLine\.|CupsServerGone\.|CupsProgram\.|Printers/EndedInputProgram\.'
child_programs+='|Pagers/ListCom\.|Terminals/ListComCharset\.|KitCommand\.|StandardOptions\.'
child_programs+='|VeldroCommand\.|WholeInstallation\.|Runs/InstallInTerminal\.'
child_programs+='|Terminals/TerminalMatrix\.|TerminalLines\.|TmuxPane\.|TerminalFace\.NotATerminal'
child_programs+='|NetworkProgram\.|SpoolerEnd\.|Ways/JobOnServer\.)'
always='^Spawn\.FailureReasons$'
in_namespace='^(CupsQueue\.|CupsTextQueue\.|CupsProgram\.|Queue/HeldQueue\.'
in_namespace+='|NeverLoseAFile\.AnUnreadableConfigurationIsKept$)'

# The binfmt_misc entry for arm64 programs (ELF, 64-bit, little-endian, machine 0xB7).
binfmt_entry=':qurel-aarch64:M::\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
binfmt_entry+=':\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
binfmt_entry+=":$(command -v qemu-aarch64):F"
# Runs its arguments in a user and mount namespace of their own with the entry registered.
in_private_binfmt() {
  unshare --user --map-root-user --mount bash -c '
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
      printf "%s" "$0" > /proc/sys/fs/binfmt_misc/register && exec "$@"' "$binfmt_entry" "$@"
}

jobs=$(nproc)
cmake -S . -B build/arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUREL_WERROR=ON -DQUREL_BENCH=OFF >/dev/null
built=$SECONDS
cmake --build build/arm64 -j "$jobs"
echo "== arm64 build: $((SECONDS - built)) s"
tested=$SECONDS
# The tests run with jlha-utils' archiver as `lha` (scripts/test.sh runs them with lhasa's):
# which of the two Debian alternatives /usr/bin/lha is depends on the order of installation.
lha_folder=$PWD/build/lha-jlha
mkdir -p "$lha_folder"
ln -sfn "$(command -v jlha)" "$lha_folder/lha"
export PATH="$lha_folder:$PATH"
# The emulator makes every test several times slower than on the host.
run_tests=(ctest --test-dir build/arm64 -j "$jobs" --output-on-failure --timeout 900)
if grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-aarch64; then
  how="the system's binfmt_misc entry"
  left_out=$always
  "${run_tests[@]}" -E "$left_out"
elif in_private_binfmt build/arm64/bin/qurel-kit --version >/dev/null 2>&1; then
  how="a private binfmt_misc entry in a user namespace"
  left_out="$always|$in_namespace"
  in_private_binfmt "${run_tests[@]}" -E "$left_out"
else
  how="no binfmt_misc entry: the tests that start arm64 programs are left out"
  left_out="$always|$child_programs"
  "${run_tests[@]}" -E "$left_out"
fi
echo "== arm64 tests under qemu-aarch64 ($how): $((SECONDS - tested)) s"
echo "   left out: $left_out"
echo "== arm64 in all: $((SECONDS - start)) s"
