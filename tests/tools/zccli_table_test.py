#!/usr/bin/env python3
"""zccli select and sql against zcsim's default plant, with responses in
batches of two rows; rows checked against the plant file.

    zccli_table_test.py ZCSIM ZCCLI SOURCE_DIR
"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile

zcsim, zccli, source_dir = sys.argv[1:4]
failures = []
CLOCK = 1700000000


def fail(what):
    failures.append(what)
    print("FAIL:", what, file=sys.stderr)


def plant_points():
    """Global name -> point entry of the default plant, for server 1."""
    with open(os.path.join(source_dir, "sim/plants/default_plant.json")) as f:
        plant = json.load(f)
    points = {}
    for db in plant["databases"]:
        if db.get("server", 1) != 1:
            continue
        for node in db.get("nodes", []):
            for p in node.get("points", []):
                points["%s.%s.%s" % (db["name"], node["name"], p["name"])] = p
    return points


class Sim:
    """A zcsim on a free port; stopped by its own PID."""

    def __init__(self, *args):
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([zcsim, "--port", "0", "--print-port", "--clock", str(CLOCK)] + list(args),
                                     stdout=subprocess.PIPE, stderr=self.err, text=True)
        line = self.proc.stdout.readline().strip()  # printed once listening
        if not line.isdigit():
            raise SystemExit("zcsim did not start")
        self.port = line

    def stop(self):
        self.proc.terminate()
        if self.proc.wait(timeout=30) != 0:
            fail("zcsim did not stop cleanly")


def cli(sim, *args, gateway=None):
    cmd = [zccli, "--port", sim.port]
    cmd += ["--gateway", gateway] if gateway else ["--password", "deveruzer"]
    r = subprocess.run(cmd + list(args), capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout, r.stderr


def csv_rows(out):
    return list(csv.DictReader(io.StringIO(out)))


def expect(name, cond, detail=""):
    if not cond:
        fail("%s %s" % (name, detail))


points = plant_points()
sim = Sim("--table-batch", "2")
try:
    # Columns picked, a like filter, aligned output.
    rc, out, err = cli(sim, "select", "Point", "--columns", "GN,EU", "--where", "GN like 'UNIT1.GEN.%'")
    expect("select columns", rc == 0, err)
    lines = out.splitlines()
    expect("select header", lines and re.match(r"^GN +EU$", lines[0]), out)
    gen = sorted(n for n in points if n.startswith("UNIT1.GEN."))
    got = sorted(line.split()[0] for line in lines[1:])
    expect("select rows", got == gen, out)
    expect("select units", "UNIT1.GEN.MW" in out and re.search(r"UNIT1\.GEN\.MW +MW", out), out)

    # Two conditions joined by AND, and one by OR; CSV.
    rc, out, err = cli(sim, "select", "Point", "--columns", "GN", "--where", "GN like 'UNIT1.%'",
                       "--where", "EU = MW", "--csv")
    want = sorted(n for n, p in points.items() if n.startswith("UNIT1.") and p.get("unit") == "MW")
    expect("and", rc == 0 and sorted(r["GN"] for r in csv_rows(out)) == want, out + err)
    rc, out, err = cli(sim, "select", "Point", "--columns", "GN", "--where", "GN = UNIT1.GEN.MW",
                       "--where", "or GN = UNIT1.BOILER.BURNERS", "--csv")
    expect("or", sorted(r["GN"] for r in csv_rows(out)) == ["UNIT1.BOILER.BURNERS", "UNIT1.GEN.MW"], out + err)

    # Current values: a constant signal, times as seconds in CSV and as
    # local time in the table.
    rc, out, err = cli(sim, "select", "Realtime", "--where", "GN = UNIT1.BOILER.BURNERS", "--csv")
    rows = csv_rows(out)
    expect("realtime", rc == 0 and len(rows) == 1, out + err)
    if rows:
        expect("realtime columns", list(rows[0]) == ["ID", "GN", "TM", "DS", "AV"], out)
        expect("realtime value", float(rows[0]["AV"]) == points["UNIT1.BOILER.BURNERS"]["signal"]["value"], out)
        expect("realtime time", float(rows[0]["TM"]) == CLOCK, out)
    rc, out, err = cli(sim, "select", "Realtime", "--where", "GN = UNIT1.BOILER.BURNERS")
    expect("realtime local time", "2023-11-14 22:13:20" in out, out + err)

    # Limit, over responses of several batches.
    rc, out, err = cli(sim, "select", "Point", "--columns", "ID", "--limit", "3", "--csv")
    expect("limit", rc == 0 and len(csv_rows(out)) == 3, out + err)
    rc, out, err = cli(sim, "select", "Point", "--columns", "GN", "--csv")
    expect("all points", sorted(r["GN"] for r in csv_rows(out)) == sorted(points), out + err)

    # ExecSQL.
    rc, out, err = cli(sim, "sql", "Select * from Realtime where GN like 'UNIT1.TURBINE.%'", "--csv")
    turbine = sorted(n for n in points if n.startswith("UNIT1.TURBINE."))
    expect("sql", rc == 0 and sorted(r["GN"] for r in csv_rows(out)) == turbine, out + err)
    rc, out, err = cli(sim, "sql", "Select count(*) from Point where GN like 'UNIT1.%'", "--csv")
    expect("sql count", csv_rows(out) == [{"count(*)": str(sum(n.startswith("UNIT1.") for n in points))}], out + err)

    # The server's errors and usage errors.
    rc, out, err = cli(sim, "select", "Nowhere")
    expect("no such table", rc == 1 and 'no such table: "Nowhere"' in err, out + err)
    rc, out, err = cli(sim, "select", "Point", "--columns", "GN,NOPE")
    expect("no such column", rc == 1 and "error -10" in err, out + err)
    rc, out, err = cli(sim, "sql", "Drop table Point")
    expect("bad sql", rc == 1 and "bad SQL" in err, out + err)
    rc, out, err = cli(sim, "select", "Point", "--where", "GN")
    expect("bad where", rc == 2 and "COLUMN OPERATOR VALUE" in err, out + err)
    rc, out, err = cli(sim, "select")
    expect("no table", rc == 2 and "usage: zccli select" in err, out + err)
finally:
    sim.stop()

# Behind a gateway the answer is one byte: no rows come back.
sim = Sim("--gateway", "iso")
try:
    rc, out, err = cli(sim, "select", "Point", "--limit", "1", gateway="iso")
    expect("gateway", rc == 0 and "no rows" in out, out + err)
finally:
    sim.stop()

print("ok" if not failures else "%d failures" % len(failures))
sys.exit(1 if failures else 0)
