#!/usr/bin/env bash
# Checks the source layout, builds the kit with warnings as errors and runs every test, then runs
# them all again in an AddressSanitizer + UndefinedBehaviorSanitizer build; runs each fuzz target
# briefly over its seeds (a clang build) and clang-tidy over the programs, tests and fuzzers,
# and compiles the sources once more for ARM boards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUREL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

for tool in clang-format clang-tidy run-clang-tidy clang++ aarch64-linux-gnu-g++ \
  arm-linux-gnueabihf-g++ python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing; scripts/deps.sh installs it" >&2
    exit 1
  fi
done

echo "== source layout (clang-format)"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== build and test (warnings are errors)"
build_and_test build/ci
echo "== build and test with AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build_and_test build/ci-sanitize -DQUREL_SANITIZE=ON -DQUREL_BENCH=OFF
echo "== fuzz targets, a short fixed number of inputs each (clang, ASan + UBSan)"
CC=clang CXX=clang++ build_and_test build/ci-fuzz -DQUREL_FUZZ=ON -DQUREL_TESTS=OFF \
  -DQUREL_BENCH=OFF

# run-clang-tidy names every file it starts on and clang-tidy counts the warnings it did not
# show; only the findings are worth reading.
tidy() {
  local db=$1 files=$2
  local log
  log=$(mktemp)
  if ! run-clang-tidy -p "$db" -j "$jobs" -quiet "$files" >"$log" 2>&1; then
    sed -E 's/\x1b\[[0-9;]*m//g' "$log" |
      grep -v -E '^clang-tidy(-[0-9]+)? |^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2 ||
      true
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
echo "== clang-tidy"
root=$(pwd)
tidy build/ci "^$root/(platform|testing|textwin|installer|docprint|tools|tests|bench|fuzz)/"
echo "== the kit's sources compiled for 64-bit and 32-bit ARM (not linked)"
python3 scripts/cross_compile.py build/ci aarch64-linux-gnu-g++ arm-linux-gnueabihf-g++
