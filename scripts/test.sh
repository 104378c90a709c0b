#!/usr/bin/env bash
# The test command. Checks the source layout, builds the kit once under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors and runs every test there; runs each fuzz
# target briefly from its seeds (a clang build of the fuzz targets only); runs clang-tidy over
# the programs, tests and fuzzers; and compiles the programs' sources once more for ARM boards.
#
#   bash scripts/test.sh           everything, as CI runs it
#   bash scripts/test.sh --quick   the developer build (build/dev) and its tests only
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

# Each step's wall time, so that a slow step shows where it is.
step() {
  local name=$1; shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  echo "   ($name: $((SECONDS - start)) s)"
}

build_and_test() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

if [ "$quick" = 1 ]; then
  step "build and test (build/dev)" build_and_test dev
  exit 0
fi

for tool in clang-format clang-tidy run-clang-tidy clang++ aarch64-linux-gnu-g++ \
  arm-linux-gnueabihf-g++ python3 ninja; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing; scripts/deps.sh installs it" >&2
    exit 1
  fi
done

format_check() { git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror; }

# run-clang-tidy names every file it starts on and clang-tidy counts the warnings it did not
# show; only the findings are worth reading.
tidy() {
  local log
  log=$(mktemp)
  if ! run-clang-tidy -p build/ci -j "$jobs" -quiet \
    "^$PWD/(platform|testing|textwin|installer|docprint|tools|tests|bench|fuzz)/" >"$log" 2>&1; then
    sed -E 's/\x1b\[[0-9;]*m//g' "$log" |
      grep -v -E '^clang-tidy(-[0-9]+)? |^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2 ||
      true
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# The fuzz build makes only the fuzz targets (and the libraries they link), not the programs.
fuzz_targets() {
  cmake --preset fuzz >/dev/null
  local targets
  targets=$(sed -n 's/^qurel_fuzz_target(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
  # shellcheck disable=SC2086
  cmake --build --preset fuzz -j "$jobs" --target $targets
  ctest --preset fuzz -j "$jobs"
}

# The programs' own sources for 64-bit and 32-bit ARM boards (where size_t and long may have 32
# bits); the tests are not compiled again.
arm_compile() {
  python3 scripts/cross_compile.py build/ci aarch64-linux-gnu-g++ arm-linux-gnueabihf-g++
}

total=$SECONDS
step "source layout (clang-format)" format_check
step "build and test under ASan + UBSan, warnings as errors (build/ci)" build_and_test ci
step "fuzz targets, a short fixed number of inputs each (clang, ASan + UBSan)" fuzz_targets
step "clang-tidy" tidy
step "the programs' sources compiled for 64-bit and 32-bit ARM (not linked)" arm_compile
echo "== all checks passed in $((SECONDS - total)) s"
