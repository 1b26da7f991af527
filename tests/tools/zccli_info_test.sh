#!/usr/bin/env bash
# zccli info against zcsim: the normal server at two versions, a gateway,
# a refused login, an error reply, no server at all, and a usage error.
set -uo pipefail
zcsim="$1"
zccli="$2"
export TZ=UTC
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

sim_pid=""
sim_port=""
# start_sim ARGS...: starts zcsim on a free port and waits for its port line.
start_sim() {
  local out
  out=$(mktemp)
  "$zcsim" --port 0 --print-port "$@" >"$out" 2>/dev/null &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$out" ] && break
    sleep 0.1
  done
  sim_port=$(head -n1 "$out")
  rm -f "$out"
  [[ "$sim_port" =~ ^[0-9]+$ ]] || { echo "zcsim did not start" >&2; exit 1; }
}
stop_sim() {
  kill -TERM "$sim_pid" 2>/dev/null
  wait "$sim_pid" || fail "zcsim did not stop cleanly"
  sim_pid=""
}
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null' EXIT

# expect NAME EXIT_CODE PATTERN -- zccli ARGS...: runs zccli, checks the exit
# code and that the combined output matches PATTERN (grep -E).
expect() {
  local name="$1" code="$2" pattern="$3"
  shift 4
  local out rc
  out=$("$zccli" "$@" 2>&1)
  rc=$?
  [ "$rc" -eq "$code" ] || fail "$name: exit $rc, expected $code; output: $out"
  grep -Eq -- "$pattern" <<<"$out" || fail "$name: output does not match /$pattern/: $out"
}

start_sim --clock 1700000000
expect "info" 0 "server version: 0x50001" -- --port "$sim_port" --password deveruzer info
expect "level" 0 "protocol level: 2 \(LZ4 block\)" -- --port "$sim_port" --password deveruzer info
expect "time" 0 "server time: +2023-11-14T22:13:20\+0000 \(1700000000\)" -- --port "$sim_port" --password deveruzer info
expect "guest compressed" 0 "time format: +8-byte double" -- --port "$sim_port" --user guest --compress info
expect "wrong password" 1 "login failed, error 2" -- --port "$sim_port" --password wrong info
expect "usage" 2 "no subcommand" -- --port "$sim_port"
expect "unknown subcommand" 2 "unknown subcommand" -- --port "$sim_port" frobnicate
stop_sim

start_sim --version 0x30100 --no-hs --clock 1700000000
expect "old server" 0 "server version: 0x30100" -- --port "$sim_port" --password deveruzer info
expect "old level" 0 "protocol level: 0" -- --port "$sim_port" --password deveruzer info
expect "old time format" 0 "time format: +4-byte seconds" -- --port "$sim_port" --password deveruzer info
expect "old time" 0 "\(1700000000\)" -- --port "$sim_port" --password deveruzer info
stop_sim

start_sim --gateway wall --clock 1700000000
expect "wall gateway" 0 "server version: 0x30000" -- --port "$sim_port" --gateway wall info
expect "wall time" 0 "\(1700000000\)" -- --port "$sim_port" --gateway wall info
stop_sim

start_sim --fault-error
# The time reply is read as six words with only the end marker checked, so
# the shorter error reply ends as a communication failure.
expect "error reply" 1 "get_system_time: read end error" -- --port "$sim_port" --password deveruzer --timeout 1 info
expect "error reply code" 1 "reading the server time failed: -97 " -- --port "$sim_port" --password deveruzer --timeout 1 info
stop_sim

port_gone=$sim_port
expect "no server" 1 "connect: 127.0.0.1, port: $port_gone, error: [0-9]+" -- --port "$port_gone" info

[ "$failures" -eq 0 ] && echo ok
exit "$failures"
