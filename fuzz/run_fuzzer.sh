#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEED_DIR SECONDS
# Runs a libFuzzer target for a few seconds over its committed seeds. New
# inputs go to a scratch folder so the committed corpus stays as it is.
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$seeds"
exec "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work" "$seeds"
