#!/usr/bin/env bash
# zccli watch against zcsim: the current value first, a written value as it
# happens, the server going away and coming back on the same port (lines of
# their own; the library waits about 31 s before it reconnects), and a
# clean end on Ctrl-C.
set -uo pipefail
zcsim="$1"
zccli="$2"
export TZ=UTC
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
point=UNIT1.BOILER.STEAM_P
out=$(mktemp)
sim_pid=""
watch_pid=""
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null; rm -f "$out"' EXIT

# start_sim PORT: starts zcsim and waits for its port line.
start_sim() {
  local port_file
  port_file=$(mktemp)
  "$zcsim" --port "$1" --print-port --clock 1700000000 >"$port_file" 2>/dev/null &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$port_file" ] && break
    sleep 0.1
  done
  sim_port=$(head -n1 "$port_file")
  rm -f "$port_file"
  [[ "$sim_port" =~ ^[0-9]+$ ]] || { echo "zcsim did not start" >&2; exit 1; }
}
# wait_for PATTERN SECONDS: until the watch output matches.
wait_for() {
  for _ in $(seq $(($2 * 10))); do
    grep -Eq -- "$1" "$out" && return 0
    sleep 0.1
  done
  fail "no line matching /$1/ within $2 s; output: $(cat "$out")"
  return 1
}

start_sim 0
"$zccli" --port "$sim_port" --password deveruzer watch "$point" >"$out" 2>&1 &
watch_pid=$!
wait_for "$point" 20
"$zccli" --port "$sim_port" --password deveruzer put "$point" 12.5 >/dev/null 2>&1 || fail "put failed"
wait_for "$point +12\.5" 20

kill -TERM "$sim_pid"; wait "$sim_pid"; sim_pid=""
wait_for "^-- connection lost \(-97\)" 20
start_sim "$sim_port"
wait_for "^-- connection resumed" 60
"$zccli" --port "$sim_port" --password deveruzer put "$point" 13.5 >/dev/null 2>&1 || fail "put after resume failed"
wait_for "$point +13\.5" 20

kill -INT "$watch_pid"
wait "$watch_pid"; rc=$?
watch_pid=""
[ "$rc" -eq 0 ] || fail "watch ended with $rc after Ctrl-C"

"$zccli" --port "$sim_port" --password deveruzer watch >/dev/null 2>&1
[ $? -eq 2 ] || fail "watch without names is a usage error"

kill -TERM "$sim_pid"; wait "$sim_pid"; sim_pid=""
[ "$failures" -eq 0 ] || exit 1
echo "zccli watch: all checks passed"
