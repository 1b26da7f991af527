#!/usr/bin/env bash
# zccli browse, object and id against zcsim's default plant served as a
# cluster of two processes (ZC_MAIN with UNIT1 and UNIT2, ZC_AUX with COMMON
# and WEATHER), so that names on the second server take their own route.
set -uo pipefail
zcsim="$1"
zccli="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT
# start_sim ARGS...: starts zcsim on a free port; its port in $sim_port.
start_sim() {
  local out
  out=$(mktemp)
  "$zcsim" --port 0 --print-port --no-banner "$@" >"$out" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$out" ] && break
    sleep 0.1
  done
  sim_port=$(head -n1 "$out")
  rm -f "$out"
  [[ "$sim_port" =~ ^[0-9]+$ ]] || { echo "zcsim did not start" >&2; exit 1; }
}

start_sim --server-id 2
aux_port=$sim_port
start_sim --server-id 1 --server-port "2=$aux_port"
main_port=$sim_port

# expect NAME EXIT_CODE PATTERN -- ARGS...: runs zccli against the cluster,
# checks the exit code and that the output matches PATTERN (grep -E).
expect() {
  local name="$1" code="$2" pattern="$3"
  shift 4
  local out rc
  out=$("$zccli" --port "$main_port" --password deveruzer "$@" 2>&1)
  rc=$?
  [ "$rc" -eq "$code" ] || fail "$name: exit $rc, expected $code; output: $out"
  grep -Eq -- "$pattern" <<<"$out" || fail "$name: output does not match /$pattern/: $out"
}

expect "databases" 0 "^WEATHER \(database 4\)  Site weather station$" -- browse
expect "node under database" 0 "^\|-- BOILER  Drum boiler with two feed pumps$" -- browse
expect "point with type, unit, description" 0 \
  "^\|   \|-- DRUM_LVL     AX   mm        Drum level$" -- browse
expect "second server's points" 0 "^    \`-- HEATER      DX             Sensor heater on$" -- browse
expect "one node" 0 "^\`-- COMP_STARTS  I2             Compressor starts today$" -- browse common.air
expect "unknown database" 1 "children not available: -10" -- browse NODB
expect "browse usage" 2 "usage: zccli browse" -- browse A B

expect "point fields" 0 "^  EU   mm$" -- object UNIT1.BOILER.DRUM_LVL
expect "point kind" 0 "^UNIT1.BOILER.DRUM_LVL: AX, id 0x00200002$" -- object UNIT1.BOILER.DRUM_LVL
expect "point by id" 0 "^  PN   DRUM_LVL$" -- object 0x00200002
expect "point by decimal id" 0 "^  GN   UNIT1.BOILER.DRUM_LVL$" -- object 2097154
expect "parent id" 0 "^  ND   1 \(0x00200001\)$" -- object 0x00200002
expect "node" 0 "^  CP   11$" -- object unit1.boiler
expect "database" 0 "^  ED   Site weather station$" -- object WEATHER
expect "point on the second server" 0 "^  EU   m/s$" -- object WEATHER.STATION.WIND
expect "unknown point" 1 "failed: -?[0-9]+" -- object UNIT1.BOILER.NOPE
expect "object usage" 2 "usage: zccli object" -- object

expect "ids" 0 "^WEATHER.STATION.TEMP   8388610 \(0x00800002: database 4, number 2\)$" -- \
  id UNIT1.BOILER.DRUM_LVL WEATHER.STATION.TEMP
expect "ids in argument order" 0 "^unit1.boiler.drum_lvl  2097154 " -- \
  id unit1.boiler.drum_lvl WEATHER.STATION.TEMP
expect "unknown id" 1 "^UNIT1.NOPE.X  not found$" -- id UNIT1.NOPE.X
expect "id usage" 2 "usage: zccli id" -- id

[ "$failures" -eq 0 ] && echo ok
exit "$failures"
