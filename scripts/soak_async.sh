#!/usr/bin/env bash
# Subscription soak, not part of the test run: 1,000 reconnect cycles
# (or the count given), then the process's heap in use, open descriptors and
# threads compared with where they stood before.
#   bash scripts/soak_async.sh [CYCLES]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/soak -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZC_BENCH=OFF >/dev/null
cmake --build build/soak --target async_soak -j"$(nproc)"
build/soak/tests/async/async_soak "${1:-1000}"
