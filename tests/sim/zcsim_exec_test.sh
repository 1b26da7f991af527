#!/usr/bin/env bash
# zcsim as a program: option errors, --print-port, the greeting it sends,
# and a clean exit on SIGTERM.
set -euo pipefail
zcsim="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$zcsim" --help | grep -q -- "--print-port" || fail "--help"
set +e
"$zcsim" --bogus 2>/dev/null; [ $? -eq 2 ] || fail "unknown option must exit 2"
"$zcsim" --compress 3 2>/dev/null; [ $? -eq 2 ] || fail "--compress 3 must exit 2"
"$zcsim" --user nocolon 2>/dev/null; [ $? -eq 2 ] || fail "--user without a colon must exit 2"
set -e

out=$(mktemp)
"$zcsim" --port 0 --print-port --version 0x40001 --no-hs >"$out" 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do
  [ -s "$out" ] && break
  sleep 0.1
done
port=$(head -n1 "$out")
[[ "$port" =~ ^[0-9]+$ ]] || fail "no port line"

/usr/bin/python3 - "$port" <<'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
data = b""
while len(data) < 104:
    chunk = s.recv(104 - len(data))
    if not chunk:
        break
    data += chunk
assert data[:4] == bytes([1, 0, 0, 100]), data[:4]
g = data[4:]
assert g[:9] == b"zelvaCore", g[:9]
assert b"hs" not in g.split(b"\0")[0], g[:16]
assert g[96:100] == bytes([0, 4, 0, 1]), g[96:100]
PY

kill -TERM "$pid"
wait "$pid" || fail "zcsim did not exit cleanly on SIGTERM"
echo ok
