#!/usr/bin/env bash
# Builds the kit with warnings as errors and runs every test, then runs them all again in an
# AddressSanitizer + UndefinedBehaviorSanitizer build.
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

if command -v clang-format >/dev/null; then
  echo "== source layout (clang-format)"
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
fi

echo "== build and test (warnings are errors)"
build_and_test build/ci
echo "== build and test with AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build_and_test build/ci-sanitize -DQUREL_SANITIZE=ON -DQUREL_BENCH=OFF
