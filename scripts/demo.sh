#!/usr/bin/env bash
# The main job: builds the library and its tools and shows them at work.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZC_TESTS=OFF -DZC_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
./build/release/examples/hello
