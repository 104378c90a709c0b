#!/usr/bin/env bash
# The Debian package, built, installed, used and removed (as root, on a machine where the kit is
# not installed otherwise):
#  1. debian/control's Build-Depends are the build packages of scripts/deps.sh, and the package's
#     version (debian/changelog) is the one CMake sets;
#  2. dpkg-buildpackage -us -uc -b in a copy of the tracked files, twice in two folders, which
#     must give the same bytes; lintian reports no error;
#  3. dpkg -i, then an installation from the sample kit's three diskette images through the
#     installed qurel-kit, in a tmux terminal with scripted keys and no pauses;
#  4. dpkg --purge, after which nothing of the package is left;
#  5. the packages for arm64 and armhf (dpkg-buildpackage -a ARCH, Debian's cross tool chains
#     and multiarch), linted.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "package_check.sh installs and removes a package: run it as root" >&2
  exit 1
fi
bash scripts/deps.sh test

fail() {
  echo "package check: $*" >&2
  exit 1
}

echo "== the package's dependencies and version"
mapfile -t build_packages < <(bash scripts/deps.sh --list build)
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z][a-zA-Z-]*:/p' debian/control | sed '$d')
for p in "${build_packages[@]}"; do
  # The compiler is build-essential, which a Debian build has by definition.
  [ "$p" = g++ ] && continue
  grep -qE "(^|[ ,])$p(\$|[ ,(])" <<<"$build_depends" ||
    fail "debian/control's Build-Depends lack $p (scripts/deps.sh build)"
done
cmake_version=$(sed -nE 's/^project\(qurel_kit VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
package_version=$(dpkg-parsechangelog -S Version)
[ -n "$cmake_version" ] && [ "$cmake_version" = "$package_version" ] ||
  fail "debian/changelog says $package_version, CMakeLists.txt ${cmake_version:-nothing}"

work=$(mktemp -d /tmp/qurel-package-check.XXXXXX)
trap 'tmux -L qurel-package kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

# Builds the package from a copy of the tracked files in the folder $1, for the architecture $2
# (the build machine's when empty), and lints it; the .deb lands in $1.
build_package() {
  local folder=$1 arch=${2:-} src=$1/qurel-kit-$package_version
  mkdir -p "$src"
  git ls-files -z | tar --null -cf - -T - | tar -xf - -C "$src"
  (cd "$src" && dpkg-buildpackage -us -uc -b ${arch:+-a "$arch"}) >"$folder/build.log" 2>&1 || {
    tail -40 "$folder/build.log" >&2
    fail "dpkg-buildpackage ${arch:+-a $arch }failed"
  }
  local deb lint=0 findings
  deb=$(ls "$folder"/qurel-kit_"$package_version"_*.deb)
  echo "   $(basename "$deb")"
  findings=$(lintian --fail-on error "$deb" 2>&1) || lint=$?
  # (Run as root, lintian says so first.)
  grep -v "running with root privileges" <<<"$findings" | sed 's/^/   /' || true
  [ "$lint" = 0 ] || fail "lintian reports errors in $(basename "$deb")"
}

echo "== dpkg-buildpackage and lintian, twice in two folders: the same bytes"
build_package "$work/one" & one=$!
build_package "$work/two" & two=$!
wait "$one" || exit 1
wait "$two" || exit 1
deb=$(ls "$work"/one/qurel-kit_"$package_version"_*.deb)
cmp "$deb" "$work/two/$(basename "$deb")" ||
  fail "two builds of the package in two folders differ (diffoscope shows where)"

echo "== dpkg -i"
dpkg -i "$deb" >/dev/null || { apt-get install -f -y -qq >/dev/null && dpkg -i "$deb" >/dev/null; }
for command in qurel-kit veldro; do
  [ "$(command -v "$command")" = "/usr/bin/$command" ] || fail "$command is not in /usr/bin"
  "$command" --version | grep -qx ".* $package_version" || fail "$command --version"
  man -w "$command" >/dev/null || fail "no man page for $command"
  # The documents the man page refers to are there under the names it gives.
  for doc in $(zcat "$(man -w "$command")" | grep -o '/usr/share/doc/qurel-kit/[^ ]*'); do
    [ -f "$doc" ] || fail "man $command names $doc, which the package does not hold"
  done
done

echo "== an installation from three diskette images with the installed qurel-kit"
cmake -S . -B build/package-kit -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUREL_TESTS=OFF \
  -DQUREL_BENCH=OFF >/dev/null
cmake --build build/package-kit --target kitbuilder >/dev/null
build/package-kit/tools/kitbuilder/kitbuilder --images "$work/kit" >/dev/null
mkdir "$work/c"
# qurel-kit's own work folder goes in a temporary folder of this check's alone, so that what
# it leaves behind is told apart from the folders of other runs of qurel-kit on the machine.
mkdir "$work/tmp"
cat >"$work/run.sh" <<RUN
#!/bin/sh
export TERM=tmux-256color QUREL_PACE=0 PAGER=cat TMPDIR='$work/tmp'
cd /
qurel-kit --to '$work/c' '$work/kit/DISK1.IMG' '$work/kit/DISK2.IMG' '$work/kit/DISK3.IMG'
echo \$? > '$work/rc.tmp' && mv '$work/rc.tmp' '$work/rc'
RUN
printf 'set -g status off\nset -g remain-on-exit on\nset -g history-limit 100\n' >"$work/tmux.conf"
tmux -L qurel-package -f "$work/tmux.conf" new-session -d -s kit -x 80 -y 25 "sh '$work/run.sh'"
# Wrapped lines joined: the last line names a folder that may be longer than the screen.
screen() { tmux -L qurel-package capture-pane -p -J -t kit 2>/dev/null || true; }
# Waits up to 20 s for a text on the screen, then types the keys (tmux key names).
answer() {
  local text=$1; shift
  for _ in $(seq 400); do
    if screen | grep -qF -- "$text"; then
      [ $# -gt 0 ] && tmux -L qurel-package send-keys -t kit "$@"
      return 0
    fi
    sleep 0.05
  done
  screen >&2
  fail "the screen never showed \"$text\""
}
answer "Would you like to print the INSTALL.DOC file? (Y/N)" n
answer "Which display setting do you prefer ? (1 or 2)?" 2
answer "1. Full Installation of the Qurel system" 1
answer "Press any OTHER key to Continue with the installation" x
answer "> A:\\" Enter
answer "Where shall I put the Output files? (Drive and directory)" Enter
answer "Choose the TNC Help File to be installed" Enter
# Each diskette the installation asks for is put in by the drive: any key goes on.
for disk in 2 3; do
  answer "It should be on Disk $disk"
  screen | grep -qF "Disk $disk is now in drive A:" || fail "disk $disk was not put in"
  tmux -L qurel-package send-keys -t kit x
done
answer "Esc when all finished" Escape
answer "The individual MANnn.DOC files have been left on the disk" Enter
for _ in $(seq 400); do [ -f "$work/rc" ] && break; sleep 0.05; done
[ -f "$work/rc" ] || fail "qurel-kit did not end"
[ "$(cat "$work/rc")" = 0 ] || fail "qurel-kit ended with $(cat "$work/rc")"
last_line=$(screen | grep -v '^Pane is dead' | grep . | tail -1)
# At 80 columns the line may give the folder with its middle folders left out.
[[ "$last_line" == "Qurel is now in $work/c/QUREL (C:\\QUREL\\)"* ||
  "$last_line" == "Qurel is now in /"*"/.../"*"c/QUREL (C:\\QUREL\\)"* ]] ||
  fail "the last line does not say where Qurel is: $last_line"
for file in QUREL.CFG QUREL.DOC; do
  [ -s "$work/c/QUREL/$file" ] || fail "$file was not installed"
done
[ -z "$(ls -A "$work/tmp")" ] || fail "qurel-kit left its work folder behind: $(ls "$work/tmp")"
echo "   installed into $work/c/QUREL"

echo "== dpkg --purge"
mapfile -t files < <(dpkg -L qurel-kit | grep -v '^/\.$')
dpkg --purge qurel-kit >/dev/null
dpkg -s qurel-kit >/dev/null 2>&1 && fail "qurel-kit is still installed"
left=()
for f in "${files[@]}"; do
  # Folders the package shares with others (/usr/bin, /usr/share/man/man1) stay.
  if [ -e "$f" ] && ! { [ -d "$f" ] && [ -n "$(ls -A "$f")" ]; }; then left+=("$f"); fi
done
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
echo "== the packages for ARM boards (64-bit arm64, 32-bit armhf), cross-built and linted"
for arch in arm64 armhf; do
  bash scripts/cross_deps.sh "$arch"
  build_package "$work/$arch" "$arch"
done
echo "package check passed"
