#!/usr/bin/env bash
# Sets up, builds, writes the sample data and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRL_BUILD_TESTS=OFF -DQRL_BUILD_BENCH=OFF
cmake --build build
exec ./build/bin/qrl3d "$@"
