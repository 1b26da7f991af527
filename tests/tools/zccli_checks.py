"""Checks of zccli output that shell alone cannot make. Each check reads
zccli's output on stdin, prints what is wrong and exits 1, or exits 0.

  signal NAME T...       CSV of get/history: each row's value is the plant
                         signal NAME at the row's seconds (AX rounded to a
                         float), and (with T given) the rows' seconds are T...
  stat-of-raw RAW_CSV    stat CSV on stdin: min and max and their times agree
                         with the raw records in RAW_CSV
  alarm-starts RAW_CSV LIMIT FROM
                         alarms CSV on stdin: one alarm per record of RAW_CSV
                         at or after FROM that rose above LIMIT (its time and
                         value), none else
  chart WIDTH LINES      the chart's first LINES lines are at most WIDTH
                         characters; LINES lines at least
  ascii                  every byte is printable ASCII or a line break
  svg FILE W H           FILE parses as XML, an <svg> of W x H with a line
"""
import csv
import math
import struct
import sys
import xml.etree.ElementTree as ET


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


# The default plant's signals used by the tests (sim/plants/default_plant.json).
SIGNALS = {
    "UNIT1.BOILER.DRUM_LVL": ("AX", lambda t: 40 * math.sin(2 * math.pi * t / 300)),
    "UNIT1.BOILER.STEAM_P": ("R8", lambda t: 16.7 + 0.6 * math.sin(2 * math.pi * t / 900)),
    "UNIT1.GEN.MW": ("AX", lambda t: 300 + 25 * math.sin(2 * math.pi * t / 1200)),
    "UNIT1.BOILER.BURNERS": ("I2", lambda t: 8),
}


def fail(msg):
    print("check failed: " + msg)
    sys.exit(1)


def check_signal(name, times):
    kind, f = SIGNALS[name]
    rows = list(csv.DictReader(sys.stdin))
    if not rows:
        fail("no rows")
    seen = []
    for r in rows:
        t = float(r["seconds"])
        want = f32(f(t)) if kind == "AX" else f(t)
        got = float(r["value"])
        if not math.isclose(got, want, rel_tol=1e-6, abs_tol=1e-5):
            fail(f"{name} at {t}: {got}, expected {want}")
        if r["status"] != "0x0000" or r["quality"] != "good":
            fail(f"{name} at {t}: status {r['status']} {r['quality']}")
        seen.append(t)
    if times and seen != [float(x) for x in times]:
        fail(f"times {seen}, expected {times}")


def check_stat_of_raw(raw_file):
    with open(raw_file) as fh:
        raw = [(float(r["seconds"]), float(r["value"])) for r in csv.DictReader(fh)]
    stat = list(csv.DictReader(sys.stdin))
    if len(stat) != 1:
        fail(f"{len(stat)} stat rows")
    s = stat[0]
    lo = min(raw, key=lambda r: r[1])
    hi = max(raw, key=lambda r: r[1])
    if not math.isclose(float(s["min"]), lo[1], abs_tol=1e-5) or not math.isclose(float(s["max"]), hi[1], abs_tol=1e-5):
        fail(f"min/max {s['min']}/{s['max']}, raw {lo[1]}/{hi[1]}")
    mean = sum(v for _, v in raw) / len(raw)
    if not math.isclose(float(s["mean"]), mean, abs_tol=1e-4):
        fail(f"mean {s['mean']}, raw {mean}")


def check_alarm_starts(raw_file, limit, start):
    with open(raw_file) as fh:
        raw = [(float(r["seconds"]), float(r["value"])) for r in csv.DictReader(fh)]
    want = []
    for (t0, v0), (t1, v1) in zip(raw, raw[1:]):
        if t1 >= start and v0 <= limit < v1:
            want.append((t1, f32(v1)))
    got = [(float(r["tm"]), float(r["value"])) for r in csv.DictReader(sys.stdin)]
    if not want:
        fail("the raw records cross no limit; pick another range")
    if len(got) != len(want) or any(a[0] != b[0] or not math.isclose(a[1], b[1], rel_tol=1e-6) for a, b in zip(got, want)):
        fail(f"alarms {got}, expected {want}")


def check_chart(width, lines):
    text = sys.stdin.read().split("\n")
    if len(text) < lines:
        fail(f"{len(text)} lines, expected {lines}")
    for line in text[:lines]:
        if len(line) > width:
            fail(f"line of {len(line)} characters: {line!r}")
    if not any(ch in "".join(text[1:lines]) for ch in "\u2581\u2582\u2583\u2584\u2585\u2586\u2587\u2588"):
        fail("no bars")


def check_ascii():
    data = sys.stdin.buffer.read()
    bad = [b for b in data if not (32 <= b < 127 or b == 10)]
    if bad:
        fail(f"non-ASCII bytes {bad[:5]}")


def check_svg(path, width, height):
    root = ET.parse(path).getroot()
    if root.tag != "{http://www.w3.org/2000/svg}svg":
        fail(f"root {root.tag}")
    if root.get("width") != width or root.get("height") != height:
        fail(f"size {root.get('width')} x {root.get('height')}")
    lines = root.findall(".//{http://www.w3.org/2000/svg}polyline")
    if not lines or len(lines[0].get("points").split()) < 2:
        fail("no line")


def main():
    what, args = sys.argv[1], sys.argv[2:]
    if what == "signal":
        check_signal(args[0], args[1:])
    elif what == "stat-of-raw":
        check_stat_of_raw(args[0])
    elif what == "alarm-starts":
        check_alarm_starts(args[0], float(args[1]), float(args[2]))
    elif what == "chart":
        check_chart(int(args[0]), int(args[1]))
    elif what == "ascii":
        check_ascii()
    elif what == "svg":
        check_svg(*args)
    else:
        fail("unknown check " + what)


main()
