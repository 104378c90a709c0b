#!/usr/bin/env bash
# Takes the README's screenshots: INSTALL in a real xterm on a virtual X display, typing a
# first installation of the sample kit, with a PNG of each main screen saved into docs/.
# Runs by hand (not in CI); as root it installs what it needs.
#
#   bash scripts/screenshots.sh [BUILD_DIR]
#
# Without BUILD_DIR it uses the developer build (build/dev), making it first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/dev}

packages=(xvfb xterm xdotool imagemagick fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ -z "${1:-}" ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev --target install_exe kitbuilder
fi
for program in "$build/installer/INSTALL.EXE" "$build/tools/kitbuilder/kitbuilder"; do
  [ -x "$program" ] || { echo "build the kit first: $program is missing" >&2; exit 1; }
done

work=$(mktemp -d)
display=:47
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The sample kit with a viewer that returns at once (the documents themselves are not shown).
mkdir -p "$work/c"
printf '#!/bin/sh\nexit 0\n' > "$work/LIST.COM"
chmod +x "$work/LIST.COM"
"$build/tools/kitbuilder/kitbuilder" --single --stored --install "$build/installer/INSTALL.EXE" \
  --list "$work/LIST.COM" "$work/kit" >/dev/null
chmod +x "$work/kit/INSTALL.EXE" "$work/kit/LIST.COM"

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
sleep 1

# One run in a fresh xterm: TERM, the display setting to answer, and the name of each shot.
shoot_run() {
  local term=$1 setting=$2 tag=$3
  rm -rf "$work/c" && mkdir -p "$work/c"
  cat > "$work/run.sh" <<RUN
cd '$work/kit'
export TERM=$term QUREL_PACE=0 QUREL_SOUND=off LANG=C.UTF-8 LC_ALL=C.UTF-8
export QUREL_DRIVE_A='$work/kit' QUREL_DRIVE_A_TYPE=1440 QUREL_DRIVE_C='$work/c'
./INSTALL.EXE
sleep 30
RUN
  xterm -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 12 -bg black -fg '#aaaaaa' \
    -xrm 'XTerm*termName: '"$term" -title qurel -e sh "$work/run.sh" &
  local xterm_pid=$!
  local id=
  for _ in $(seq 50); do
    id=$(xdotool search --name '^qurel$' 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "no xterm window" >&2; exit 1; }
  xdotool windowfocus --sync "$id"
  shot() { sleep 1.2; import -window "$id" "$root/docs/screen-$tag-$1.png"; }
  key() { xdotool key --delay 150 "$@"; }

  sleep 2
  key n
  shot display-question
  key "$setting"
  shot menu
  key 1
  sleep 0.8
  key x
  sleep 0.8
  key Return
  sleep 0.8
  key Return
  sleep 1.5
  key Down Down
  shot tnc-menu
  key Return
  sleep 2
  shot settings-form
  key Escape
  sleep 2
  key Return
  sleep 2
  shot last-screen
  kill "$xterm_pid" 2>/dev/null || true
  wait "$xterm_pid" 2>/dev/null || true
}

shoot_run xterm-256color 2 colour
shoot_run xterm-256color 1 mono
echo "screenshots in docs/: $(cd "$root/docs" && ls screen-*.png | tr '\n' ' ')"
