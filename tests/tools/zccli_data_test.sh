#!/usr/bin/env bash
# zccli get, put, history and trend against zcsim's default plant with a
# fixed clock, values checked against the plant's signal definitions.
#   zccli_data_test.sh ZCSIM ZCCLI
set -uo pipefail
zcsim="$1"
zccli="$2"
here="$(cd "$(dirname "$0")" && pwd)"
export TZ=UTC
checks=(/usr/bin/python3 "$here/zccli_checks.py")
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

sim_pids=()
sim_port=""
# start_sim ARGS...: starts zcsim on a free port and waits for its port line
# (the port in $sim_port; zccli talks to the last one started).
# Each start gets files of its own, made here: the background job opens its
# redirections only after the fork, so a reused file could still show the
# previous simulator's port.
starts=0
start_sim() {
  starts=$((starts + 1))
  local port_file="$work/port.$starts" err_file="$work/sim.$starts.err"
  : >"$port_file"
  "$zcsim" --port 0 --print-port "$@" >"$port_file" 2>"$err_file" &
  local pid=$!
  sim_pids+=("$pid")
  # Generous: a loaded machine may take a while to start a sanitized build.
  for _ in $(seq 600); do
    [ -s "$port_file" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sim_port=$(head -n1 "$port_file")
  [[ "$sim_port" =~ ^[0-9]+$ ]] || { echo "zcsim did not start: $(cat "$err_file")" >&2; exit 1; }
}
# stop_sims: stops every zcsim started, by its PID.
stop_sims() {
  for pid in "${sim_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" || fail "zcsim $pid did not stop cleanly"
  done
  sim_pids=()
}
trap 'for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null; done; rm -rf "$work"' EXIT

cli() { "$zccli" --port "$sim_port" --password deveruzer "$@"; }

# expect NAME EXIT_CODE PATTERN -- ARGS...: runs zccli, checks the exit code
# and that the combined output matches PATTERN (grep -E).
expect() {
  local name="$1" code="$2" pattern="$3"
  shift 4
  local out rc
  out=$(cli "$@" 2>&1)
  rc=$?
  [ "$rc" -eq "$code" ] || fail "$name: exit $rc, expected $code; output: $out"
  grep -Eq -- "$pattern" <<<"$out" || fail "$name: output does not match /$pattern/: $out"
}

# check NAME CHECK ARGS... -- ZCCLI_ARGS...: runs zccli (exit 0 expected)
# and feeds its stdout to a check of zccli_checks.py.
check() {
  local name="$1"
  shift
  local expects=()
  while [ "$1" != "--" ]; do expects+=("$1"); shift; done
  shift
  local out rc
  out=$(cli "$@" 2>"$work/stderr")
  rc=$?
  [ "$rc" -eq 0 ] || { fail "$name: exit $rc: $(cat "$work/stderr")"; return; }
  "${checks[@]}" "${expects[@]}" <<<"$out" >"$work/check" || fail "$name: $(cat "$work/check"); output: $out"
}

T=1700000000  # 2023-11-14 22:13:20 UTC

for format in double seconds; do
  if [ "$format" = double ]; then start_sim --clock $T; else start_sim --clock $T --no-hs; fi

  # --- get: current values at the server's clock -------------------------
  check "get AX $format" signal UNIT1.BOILER.DRUM_LVL $T -- get UNIT1.BOILER.DRUM_LVL --csv
  check "get R8 $format" signal UNIT1.BOILER.STEAM_P $T -- get unit1.boiler.steam_p --csv
  expect "get table $format" 0 "^UNIT1\.BOILER\.BURNERS +2023-11-14 22:13:20 +8 +0x0000 +good" \
    -- get UNIT1.BOILER.BURNERS
  expect "get digital text $format" 0 "UNIT1\.GEN\.BREAKER .* 1 \(" -- get UNIT1.GEN.BREAKER
  expect "get unit $format" 0 "UNIT1\.GEN\.MW .* [0-9.]+ MW " -- get UNIT1.GEN.MW

  # --- history: raw records are the signal at their own times -----------
  check "raw relative $format" signal UNIT1.BOILER.DRUM_LVL -- \
    history UNIT1.BOILER.DRUM_LVL --from -1m --to now --csv
  cli history UNIT1.BOILER.DRUM_LVL --from -1m --csv >"$work/rel.csv" 2>&1
  cli history UNIT1.BOILER.DRUM_LVL --from "2023-11-14 22:12:20" --to 2023-11-14T22:13:20 --csv \
    >"$work/abs.csv" 2>&1
  cli history UNIT1.BOILER.DRUM_LVL --from @1699999940 --to @$T --csv >"$work/epoch.csv" 2>&1
  cmp -s "$work/rel.csv" "$work/abs.csv" || fail "relative and ISO ranges differ: $(diff "$work/rel.csv" "$work/abs.csv")"
  cmp -s "$work/rel.csv" "$work/epoch.csv" || fail "relative and @seconds ranges differ"
  [ "$(wc -l <"$work/rel.csv")" -ge 3 ] || fail "raw history too short: $(cat "$work/rel.csv")"
  check "stat $format" stat-of-raw "$work/rel.csv" -- history UNIT1.BOILER.DRUM_LVL --from -1m --mode stat --csv
  check "span grid $format" signal UNIT1.BOILER.BURNERS 1699999940 1699999955 1699999970 1699999985 $T -- \
    history UNIT1.BOILER.BURNERS --from -1m --mode span --interval 15 --csv
  expect "history table $format" 0 "UNIT1\.GEN\.MW  avg  2023-11-14 21:13:20 \.\. 22:13:20  every 600 s  6 records" \
    -- history UNIT1.GEN.MW --mode avg --interval 10m
  stop_sims
done

start_sim --clock $T

# --- errors and usage ------------------------------------------------------
expect "unknown point" 1 "UNIT1\.NOPE\.X +- +- +0x8000 +error -10" -- get UNIT1.BOILER.BURNERS UNIT1.NOPE.X
expect "unknown database" 1 "reading current values of NOPE failed: -10" -- get NOPE.X.Y
expect "unknown database row" 1 "NOPE\.X\.Y +- +- +0x8000 +error -10" -- get UNIT1.BOILER.BURNERS NOPE.X.Y
expect "get nothing" 2 "at least one point name" -- get
expect "history unknown point" 1 "UNIT1\.NOPE\.X .* error" -- history UNIT1.NOPE.X --from -1m
expect "bad time" 2 "bad time \"yesterday-ish\"" -- history UNIT1.GEN.MW --from yesterday-ish
expect "reversed range" 2 "--to must lie after --from" -- history UNIT1.GEN.MW --from -1m --to -2m
expect "bad mode" 2 "bad mode sideways" -- history UNIT1.GEN.MW --mode sideways
expect "bad interval" 2 "whole seconds" -- history UNIT1.GEN.MW --mode avg --interval 1.5
expect "unknown option" 2 "unknown option --frm" -- history UNIT1.GEN.MW --frm -1h

# --- put: written, read back, seen by get ----------------------------------
expect "put I2" 0 "UNIT1\.BOILER\.BURNERS = 5 at 2023-11-14 22:13:20" -- put UNIT1.BOILER.BURNERS 5
expect "put read by get" 0 "UNIT1\.BOILER\.BURNERS +2023-11-14 22:13:20 +5 " -- get UNIT1.BOILER.BURNERS
expect "put at a time" 0 "= 6 at 2023-11-14 22:00:00" -- put UNIT1.BOILER.BURNERS 6 --time "2023-11-14 22:00"
expect "put R8" 0 "UNIT1\.BOILER\.STEAM_P = 17\.25 MPa" -- put UNIT1.BOILER.STEAM_P 17.25
expect "put digital text" 0 "UNIT1\.BOILER\.FEED_PUMP_A = 1 \(RUN\)" -- put unit1.boiler.feed_pump_a run
expect "put negative" 0 "UNIT1\.BOILER\.DRUM_LVL = -12\.5 mm" -- put UNIT1.BOILER.DRUM_LVL -12.5
expect "put bad value" 2 "bad value abc" -- put UNIT1.BOILER.BURNERS abc
expect "put bad type" 2 "bad --type XY" -- put UNIT1.BOILER.BURNERS 1 --type XY
expect "put unknown point" 1 "type of UNIT1\.NOPE\.X is not known" -- put UNIT1.NOPE.X 1
expect "put one pair" 2 "one NAME and one VALUE" -- put UNIT1.BOILER.BURNERS

# --- trend: chart size, ASCII form, SVG file -------------------------------
check "trend chart" chart 72 11 -- trend UNIT1.BOILER.DRUM_LVL --from -10m --width 72 --height 8
check "trend ascii" ascii -- trend UNIT1.BOILER.DRUM_LVL --from -10m --width 60 --height 5 --ascii
expect "trend svg" 0 "SVG written to $work/drum\.svg" -- \
  trend UNIT1.BOILER.DRUM_LVL --from -10m --width 60 --svg "$work/drum.svg" --svg-width 640 --svg-height 240
[ -f "$work/drum.svg" ] && { "${checks[@]}" svg "$work/drum.svg" 640 240 >"$work/check" || fail "svg: $(cat "$work/check")"; }
expect "trend two svgs" 0 "drum-UNIT1\.GEN\.MW\.svg" -- \
  trend UNIT1.BOILER.DRUM_LVL UNIT1.GEN.MW --width 60 --svg "$work/drum.svg"
[ -f "$work/drum-UNIT1.BOILER.DRUM_LVL.svg" ] || fail "no SVG for the first of two points"
expect "trend digital" 0 "UNIT1\.BOILER\.FEED_PUMP_A  raw" -- trend UNIT1.BOILER.FEED_PUMP_A --from -2h --width 60
expect "trend stat" 2 "use history --mode stat" -- trend UNIT1.GEN.MW --mode stat
expect "trend unwritable svg" 1 "cannot write" -- trend UNIT1.GEN.MW --width 60 --svg "$work/no/such/dir/x.svg"
stop_sims

# --- behind a gateway: no schema, so nothing is asked about points ---------
start_sim --gateway wall --clock $T
gw() { "$zccli" --port "$sim_port" --gateway wall "$@"; }
out=$(gw get UNIT1.BOILER.BURNERS 2>&1) || fail "gateway get: $out"
grep -Eq "^UNIT1\.BOILER\.BURNERS +2023-11-14 22:13:20 +8 +0x0000 +good" <<<"$out" || fail "gateway get: $out"
out=$(gw put UNIT1.BOILER.BURNERS 4 --type I2 2>&1) || fail "gateway put: $out"
grep -q "= 4 at" <<<"$out" || fail "gateway put: $out"
grep -q "read end error" <<<"$out" && fail "gateway put asked for objects: $out"
out=$(gw put UNIT1.BOILER.BURNERS 4 2>&1) && fail "gateway put without a type succeeded: $out"
grep -q "give --type" <<<"$out" || fail "gateway put without a type: $out"
out=$(gw alarms 2>&1) && fail "gateway alarms of the plant succeeded: $out"
grep -q "name the points or nodes" <<<"$out" || fail "gateway alarms: $out"
stop_sims

# --- the default plant's two servers: each name goes to its own server -----
start_sim --server-id 2 --no-banner --clock $T
start_sim --server-id 1 --no-banner --clock $T --server-port "2=$sim_port"
expect "get across servers" 0 "WEATHER\.STATION\.STORM_MODE +2023-11-14 22:13:20 +0 +0x0000 +good" -- \
  get UNIT1.BOILER.BURNERS WEATHER.STATION.STORM_MODE COMMON.WATER.PH UNIT1.GEN.MW
expect "get across servers, first" 0 "UNIT1\.BOILER\.BURNERS +2023-11-14 22:13:20 +8 " -- \
  get UNIT1.BOILER.BURNERS WEATHER.STATION.STORM_MODE
expect "history across servers" 0 "WEATHER\.STATION\.STORM_MODE  raw .* [1-9][0-9]* records" -- \
  history UNIT1.GEN.MW WEATHER.STATION.STORM_MODE --from -1m
stop_sims

# --- alarms: the wind above its 25 m/s limit, and its acknowledgement -------
# At 2026-12-11 17:15:47 the weather station's wind has been above its limit
# since 17:05:50; the units' points are all inside theirs.
A=1797009347
start_sim --server-id 2 --no-banner --clock $A
aux_port=$sim_port
start_sim --server-id 1 --no-banner --clock $A --server-port "2=$aux_port"
wind_row="^WEATHER\.STATION\.WIND,8388612,1797008750,0,"
expect "current alarms of the plant" 0 "${wind_row}0," -- alarms --csv
expect "current alarms of a point" 0 "${wind_row}0," -- alarms WEATHER.STATION.WIND --csv
expect "current alarms of a node" 0 "2026-12-11 17:05:50  WEATHER\.STATION\.WIND  25\.257967 " -- alarms weather.station
expect "no alarms below a database" 0 "^no current alarms$" -- alarms UNIT1
# The alarm history holds an alarm for every record that rose above the limit.
cli history WEATHER.STATION.WIND --from "2026-12-11 16:50" --csv >"$work/wind.csv" 2>&1
check "alarm history" alarm-starts "$work/wind.csv" 25 1797008400 -- \
  alarms --history WEATHER.STATION.WIND --from "2026-12-11 17:00" --csv
expect "alarm history needs --history" 2 "--from and --to need --history" -- alarms --from -1h
# Acknowledged on the server that holds the point: its time is the clock.
out=$("$zccli" --port "$aux_port" --password deveruzer ack WEATHER.STATION.WIND 2>&1) ||
  fail "ack: exit $?: $out"
grep -q "^WEATHER.STATION.WIND: acknowledged$" <<<"$out" || fail "ack: $out"
expect "acknowledged alarm" 0 "${wind_row}$A," -- alarms WEATHER.STATION.WIND --csv
expect "ack unknown point" 1 "UNIT1\.NOPE\.X: error -10" -- ack UNIT1.NOPE.X
expect "ack unknown database" 1 "NOPE\.X\.Y: error -10" -- ack UNIT1.BOILER.BURNERS NOPE.X.Y
expect "ack nothing" 2 "at least one point name" -- ack
stop_sims

# --- force, control, alarms by condition, archives by name ------------------
start_sim --server-id 2 --no-banner --clock $A
aux_port=$sim_port
start_sim --server-id 1 --no-banner --clock $A --server-port "2=$aux_port"
expect "force" 0 "UNIT1\.BOILER\.STEAM_P = 55 at .*status 0x0100" -- force UNIT1.BOILER.STEAM_P 55
expect "forced, seen by get" 0 "^UNIT1\.BOILER\.STEAM_P .* 55 .*0x0100" -- get UNIT1.BOILER.STEAM_P
expect "unforce" 0 "clearing the force of UNIT1\.BOILER\.STEAM_P: ok" -- unforce unit1.boiler.steam_p
out=$(cli get UNIT1.BOILER.STEAM_P 2>&1)
grep -q "0x0100" <<<"$out" && fail "still forced after unforce: $out"
expect "force unknown point" 1 "forcing UNIT1\.NOPE\.X failed: -10" -- force UNIT1.NOPE.X 1
expect "force bad value" 2 "bad value abc" -- force UNIT1.BOILER.STEAM_P abc
expect "unforce one name" 2 "one NAME" -- unforce
expect "control" 0 "UNIT1\.BOILER\.BURNERS = 3 at" -- control UNIT1.BOILER.BURNERS 3
expect "control feedback" 0 "control feedback to UNIT1\.BOILER\.BURNERS: ok" -- \
  control UNIT1.BOILER.BURNERS 4 --feedback
expect "control unknown point" 1 "not a point the server knows" -- control UNIT1.NOPE.X 1
# Conditions go to the server logged in to: the wind is on the second one.
aux() { "$zccli" --port "$aux_port" --password deveruzer "$@" 2>&1; }
out=$(aux alarms --where "GN like 'WEATHER%' and AL = 1" --csv) || fail "alarms --where: $out"
grep -Eq "${wind_row}0," <<<"$out" || fail "alarms --where: $out"
out=$(aux alarms --where "PN = NOTHING" --csv) || fail "alarms --where none: $out"
grep -q "WIND" <<<"$out" && fail "alarms --where none: $out"
expect "alarms --where bad" 1 "reading alarms failed: -10" -- alarms --where "PN not = 1"
expect "alarms --where and names" 2 "give no NAME" -- alarms UNIT1 --where "AL = 1"
out=$(cli archive UNIT1.GEN.MW weather.station.wind --from -10m --interval 60 --csv 2>&1) || fail "archive: $out"
grep -q "^WEATHER\.STATION\.WIND,1797008747," <<<"$out" || fail "archive across servers: $out"
grep -q "^UNIT1\.GEN\.MW,1797008747," <<<"$out" || fail "archive of the first server: $out"
expect "archive unknown point" 1 "reading UNIT1\.NOPE\.X failed" -- archive UNIT1.GEN.MW UNIT1.NOPE.X --from -10m
stop_sims

[ "$failures" -eq 0 ] && echo ok
exit "$failures"
