#!/usr/bin/env python3
"""The independent codec of the table tests (Debian's python3-msgpack).

decode FILE   prints every MessagePack item of FILE, one per line, in a
              canonical text form (maps keep their order; ext as
              ext(TYPE,HEX); bin as bin(HEX); floats with repr).
header        prints the hex of a request header built here: options of
              every type, an "Exte..." map, an unknown array option and
              keys given as the last argument (int32, int64 or text).
"""
import sys

import msgpack


def show(item):
    if isinstance(item, msgpack.ExtType):
        return "ext(%d,%s)" % (item.code, item.data.hex())
    if isinstance(item, bytes):
        return "bin(%s)" % item.hex()
    if isinstance(item, bool):
        return "true" if item else "false"
    if item is None:
        return "nil"
    if isinstance(item, float):
        return repr(item)
    if isinstance(item, str):
        return repr(item)
    if isinstance(item, list):
        return "[" + ", ".join(show(x) for x in item) + "]"
    if isinstance(item, dict):
        return "{" + ", ".join(show(k) + ": " + show(v) for k, v in item.items()) + "}"
    return str(item)


def decode(path):
    with open(path, "rb") as f:
        data = f.read()
    unpacker = msgpack.Unpacker(raw=False, strict_map_key=False)
    unpacker.feed(data)
    for item in unpacker:
        print(show(item))


def key_ext(kind):
    if kind == "int32":
        return msgpack.ExtType(20, msgpack.packb([7, -8, 2147483647]))
    if kind == "int64":
        return msgpack.ExtType(21, msgpack.packb([-1, 5000000000, 0]))
    return msgpack.ExtType(25, msgpack.packb(["W3.N1.P1", "", "x" * 40]))


def header(kind):
    double = msgpack.Packer(use_bin_type=True)
    single = msgpack.Packer(use_bin_type=True, use_single_float=True)
    pairs = [
        (double, "Action", "Select"),
        (double, "Async", True),
        (double, "Nothing", None),
        (double, "Small", -5),
        (double, "Wide16", 40000),
        (double, "Wide32", -70000),
        (double, "Wide64", 2 ** 40),
        (single, "Single", 0.5),
        (double, "Double", 0.1),
        (double, "Blob", b"\x00\x01\xff"),
        (double, "Tagged", msgpack.ExtType(5, b"\x09\x08")),
        (double, "Unknown", [1, "two", [3, {"four": 4}]]),
        (double, "Other", {"drop": 1}),
        (double, "Extension", {"mode": "raw", "interval": 60, "Errno": 7}),
        (double, "Table", "Realtime"),
        (double, "Columns", [{"Name": "ID", "Type": 4, "Length": 4, "Offset": 0},
                             {"Offset": 9, "Length": 0, "Type": 9, "Name": "GN", "Extra": [1]},
                             {"Name": "DS", "Type": 3, "Mask": 1, "Expr": "DS&1"}]),
        (double, "Filters", [{"L": "GN", "O": 8, "R": "W3.%", "Or": 0},
                             {"Or": 1, "R": "10", "O": 2, "L": "AV"}]),
        (double, "Indexes", key_ext(kind)),
    ]
    out = double.pack_map_header(len(pairs))
    for packer, key, value in pairs:
        out += double.pack(key) + packer.pack(value)
    print(out.hex())


if __name__ == "__main__":
    if sys.argv[1] == "decode":
        decode(sys.argv[2])
    else:
        header(sys.argv[2])
