#!/usr/bin/env bash
# The main job: build the kit and run INSTALL.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/main -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUREL_TESTS=OFF >/dev/null
cmake --build build/main -j "$(nproc)"
