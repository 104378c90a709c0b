#!/usr/bin/env bash
# The test command. Checks the source layout, builds the kit once under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors and runs every test there; runs each fuzz
# target briefly from its seeds (a clang build of the fuzz targets only); runs clang-tidy over
# the programs, tests and fuzzers; and compiles the programs' sources once more for ARM boards.
#
#   bash scripts/test.sh           everything, as CI runs it
#   bash scripts/test.sh --quick   the developer build (build/dev) and its tests only
#
# The builds, clang-tidy and the ARM compile only need the compile commands, so they run side
# by side; the tests run once the machine is quiet again. Each step's output goes to
# build/logs/<step>.log and is shown when the step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: bash scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

bash scripts/deps.sh test
jobs=$(nproc)

# A test that skips itself (one that could not make its case on a busy machine) says why in its
# output, which ctest keeps in its log but shows only for a failure: the reasons, printed here.
show_skips() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  awk '/: Skipped$/ { print "skipped: " $0; if ((getline reason) > 0) print "  " reason }' "$log"
}

if [ "$quick" = 1 ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j "$jobs"
  ctest --preset dev -j "$jobs"
  show_skips build/dev
  exit 0
fi

for tool in clang-format clang-tidy run-clang-tidy clang++ aarch64-linux-gnu-g++ \
  arm-linux-gnueabihf-g++ python3 ninja; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing; scripts/deps.sh installs it" >&2
    exit 1
  fi
done

logs=build/logs
mkdir -p "$logs"

# run-clang-tidy names every file it starts on and clang-tidy counts the warnings it did not
# show; only the findings are worth reading.
tidy() {
  local log
  log=$(mktemp)
  if ! run-clang-tidy -p build/ci -j "$jobs" -quiet \
    "^$PWD/(platform|testing|textwin|installer|docprint|tools|kit|tests|bench|fuzz)/" >"$log" 2>&1; then
    sed -E 's/\x1b\[[0-9;]*m//g' "$log" |
      grep -v -E '^clang-tidy(-[0-9]+)? |^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' ||
      true
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# The fuzz build makes only the fuzz targets (and the libraries they link), not the programs.
fuzz_build() {
  local targets
  targets=$(sed -n 's/^qurel_fuzz_target(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
  # shellcheck disable=SC2086
  cmake --build --preset fuzz -j "$jobs" --target $targets
}

# The programs' own sources for 64-bit and 32-bit ARM boards (where size_t and long may have 32
# bits); the tests are not compiled again.
arm_compile() {
  python3 scripts/cross_compile.py build/ci aarch64-linux-gnu-g++ arm-linux-gnueabihf-g++
}

# Runs the named steps side by side, each into its log; says how each ended and how long it
# took, shows the log of each that failed, and fails when one did.
failed=0
side_by_side() {
  local names=() pids=()
  while [ $# -gt 0 ]; do
    local name=$1 fn=$2
    shift 2
    (
      start=$SECONDS
      status=0
      "$fn" >"$logs/$name.log" 2>&1 || status=$?
      echo "$((SECONDS - start))" >"$logs/$name.seconds"
      exit "$status"
    ) &
    names+=("$name")
    pids+=($!)
  done
  local i
  for i in "${!pids[@]}"; do
    local name=${names[$i]}
    if wait "${pids[$i]}"; then
      echo "   $name: passed ($(cat "$logs/$name.seconds") s)"
    else
      echo "   $name: FAILED ($(cat "$logs/$name.seconds") s); its output:"
      sed 's/^/     /' "$logs/$name.log"
      failed=1
    fi
  done
}

# Which Debian alternative /usr/bin/lha is (jlha-utils' archiver or lhasa's extractor) depends
# on the order the packages were installed in; the tests must pass with either, so they run
# with lhasa's as `lha`, from a folder put first on the search path (scripts/arm_tests.sh runs
# its tests with jlha's).
lha_folder() {
  local folder=$PWD/build/lha-$1
  mkdir -p "$folder"
  ln -sfn "$(command -v "$1")" "$folder/lha"
  echo "$folder"
}

ci_build() { cmake --build --preset ci -j "$jobs"; }
ci_tests() { PATH="$(lha_folder lhasa):$PATH" ctest --preset ci -j "$jobs"; }
fuzz_runs() { ctest --preset fuzz -j "$jobs"; }

total=$SECONDS
echo "== source layout (clang-format)"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
cmake --preset ci >/dev/null
cmake --preset fuzz >/dev/null

echo "== builds (ASan + UBSan, warnings as errors; the fuzz targets in clang), clang-tidy and" \
  "the programs compiled for 64-bit and 32-bit ARM"
side_by_side build ci_build fuzz-build fuzz_build clang-tidy tidy arm-compile arm_compile
[ "$failed" = 0 ] || exit 1

echo "== every test under ASan + UBSan (with lhasa as lha), and each fuzz target for a short fixed number of inputs"
side_by_side tests ci_tests fuzz-runs fuzz_runs
[ "$failed" = 0 ] || exit 1
# What ctest said at the end of each run, for whoever reads only the end.
grep -h -E '^[0-9]+% tests passed' "$logs/fuzz-runs.log" "$logs/tests.log"
show_skips build/ci
echo "== all checks passed in $((SECONDS - total)) s"
