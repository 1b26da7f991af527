#!/usr/bin/env bash
# The main job: builds the library and its tools, starts the zcsim simulator
# on a free local port, shows the client at work against it, and stops the
# simulator again (also when a step fails).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZC_TESTS=OFF -DZC_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null

bin=build/release
port_file=$(mktemp)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -f "$port_file"
}
trap cleanup EXIT

"$bin/sim/zcsim" --port 0 --print-port >"$port_file" 2>/dev/null &
sim_pid=$!
for _ in $(seq 100); do
  [ -s "$port_file" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "demo: zcsim exited" >&2; exit 1; }
  sleep 0.1
done
port=$(head -n1 "$port_file")
[[ "$port" =~ ^[0-9]+$ ]] || { echo "demo: zcsim did not report its port" >&2; exit 1; }
echo "zcsim listening on 127.0.0.1:$port"

cli=("$bin/tools/zccli" --host 127.0.0.1 --port "$port" --user sis --password deveruzer)
echo "\$ zccli info"
"${cli[@]}" info
