#!/usr/bin/env bash
# The main job: builds the library and its tools, starts the zcsim simulator
# (the default plant's two servers) on free local ports, shows the client at
# work against it, and stops the simulators again (also when a step fails).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZC_TESTS=OFF -DZC_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null

bin=build/release
# The default plant is a cluster of two servers: ZC_MAIN (UNIT1, UNIT2) and
# ZC_AUX (COMMON, WEATHER). Each runs as its own zcsim; the main one
# announces the auxiliary one's port in its server list. Without the product
# banner the client asks for that list and routes each name to its server.
sim_pids=()
port_files=()
cleanup() {
  for pid in "${sim_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "${port_files[@]}"
}
trap cleanup EXIT

# start_sim ARGS...: starts zcsim on a free port; the port in $port.
start_sim() {
  local port_file pid
  port_file=$(mktemp)
  port_files+=("$port_file")
  "$bin/sim/zcsim" --port 0 --print-port --no-banner "$@" >"$port_file" 2>/dev/null &
  pid=$!
  sim_pids+=("$pid")
  for _ in $(seq 100); do
    [ -s "$port_file" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "demo: zcsim exited" >&2; exit 1; }
    sleep 0.1
  done
  port=$(head -n1 "$port_file")
  [[ "$port" =~ ^[0-9]+$ ]] || { echo "demo: zcsim did not report its port" >&2; exit 1; }
}

# Both servers run on a fixed clock, 2026-12-11 17:15:47 UTC, so that every
# run shows the same numbers; the plant's history lies behind that instant,
# and the wind at the weather station is above its 25 m/s limit then.
clock=1797009347
start_sim --server-id 2 --clock "$clock"
aux_port=$port
start_sim --server-id 1 --server-port "2=$aux_port" --clock "$clock"
echo "zcsim listening on 127.0.0.1:$port (ZC_MAIN) and 127.0.0.1:$aux_port (ZC_AUX)"

cli=("$bin/tools/zccli" --host 127.0.0.1 --port "$port" --user sis --password deveruzer)
echo "\$ zccli info"
"${cli[@]}" info
echo "\$ zccli browse"
"${cli[@]}" browse
echo "\$ zccli object UNIT1.BOILER.DRUM_LVL"
"${cli[@]}" object UNIT1.BOILER.DRUM_LVL
echo "\$ zccli id UNIT1.BOILER.DRUM_LVL WEATHER.STATION.WIND"
"${cli[@]}" id UNIT1.BOILER.DRUM_LVL WEATHER.STATION.WIND

# show ARGS...: prints the command line, then runs zccli with it.
show() {
  echo "\$ zccli $*"
  "${cli[@]}" "$@"
}
# show_aux ARGS...: the same, logged in to ZC_AUX. Acknowledgements are
# field updates, which go to the server zccli logs in to.
show_aux() {
  echo "\$ zccli --port $aux_port $*"
  "$bin/tools/zccli" --host 127.0.0.1 --port "$aux_port" --user sis --password deveruzer "$@"
}
# Current values: each name goes to the server that holds its database.
show get UNIT1.BOILER.DRUM_LVL UNIT1.BOILER.STEAM_P UNIT1.GEN.MW UNIT1.TURBINE.SPEED \
  UNIT1.BOILER.FEED_PUMP_A WEATHER.STATION.WIND
show put UNIT1.BOILER.BURNERS 9
# An alarm: current alarms of the whole plant, acknowledged, seen again.
show alarms
show_aux ack WEATHER.STATION.WIND
show alarms WEATHER.STATION
# A trend: the last two hours of the wind as a chart, and as an SVG file.
show trend WEATHER.STATION.WIND --from -2h --width 78 --height 10 --svg "$bin/wind.svg"
show history UNIT1.GEN.MW --from -1h --mode avg --interval 10m
