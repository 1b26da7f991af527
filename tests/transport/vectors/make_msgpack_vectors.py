#!/usr/bin/python3
"""MessagePack test vectors made by an independent implementation.

Run with Debian's /usr/bin/python3 (python3-msgpack):

    /usr/bin/python3 make_msgpack_vectors.py > msgpack_vectors.tsv

Each output line is  description <TAB> hex bytes <TAB> expected items,
where the expected items are the tokens of every item in reading order
(see render()). With --decode FILE the script instead reads the raw bytes
of FILE as a sequence of MessagePack objects and prints one line of tokens
per top-level object: the tests use it to check what the library writes.
"""
import struct
import sys

import msgpack

FNV_OFFSET = 0xCBF29CE484222325
FNV_PRIME = 0x100000001B3


def digest(data):
    """Short payloads in hex, long ones as length and FNV-1a 64."""
    if len(data) <= 32:
        return data.hex()
    h = FNV_OFFSET
    for b in data:
        h = ((h ^ b) * FNV_PRIME) & 0xFFFFFFFFFFFFFFFF
    return "%d:%016x" % (len(data), h)


def render(obj, out):
    """Tokens in reading order: containers give their count, then their items."""
    if obj is None:
        out.append("nil")
    elif obj is True or obj is False:
        out.append("true" if obj else "false")
    elif isinstance(obj, int):
        # 64-bit values above INT64_MAX come back as their two's complement.
        out.append("int:%d" % (obj - (1 << 64) if obj >= (1 << 63) else obj))
    elif isinstance(obj, float):
        out.append("f64:%016x" % struct.unpack(">Q", struct.pack(">d", obj))[0])
    elif isinstance(obj, str):
        out.append("str:" + digest(obj.encode("utf-8", "surrogateescape")))
    elif isinstance(obj, (bytes, bytearray)):
        out.append("bin:" + digest(bytes(obj)))
    elif isinstance(obj, msgpack.ExtType):
        out.append("ext:%d:%s" % (obj.code, digest(obj.data)))
    elif isinstance(obj, (list, tuple)):
        out.append("array:%d" % len(obj))
        for item in obj:
            render(item, out)
    elif isinstance(obj, dict):
        out.append("map:%d" % len(obj))
        for key, value in obj.items():
            render(key, out)
            render(value, out)
    else:
        raise TypeError(type(obj))
    return out


def single(value):
    """A float32 value as Python sees it after a round trip through 4 bytes."""
    return struct.unpack(">f", struct.pack(">f", value))[0]


def text(n, seed):
    return "".join(chr(ord("a") + (i * 7 + seed) % 26) for i in range(n))


def data(n, seed):
    return bytes((i * 31 + seed) & 0xFF for i in range(n))


def vectors():
    """(description, packed bytes, expected tokens)."""
    out = []

    def add(desc, obj, **options):
        packed = msgpack.packb(obj, use_bin_type=True, **options)
        out.append((desc, packed, render(obj, [])))

    add("nil", None)
    add("false", False)
    add("true", True)
    for v in (0, 1, 127, 128, 255, 256, 65535, 65536, 4294967295, 4294967296,
              (1 << 63) - 1, (1 << 63), (1 << 64) - 1,
              -1, -32, -33, -128, -129, -32768, -32769, -(1 << 31), -(1 << 31) - 1, -(1 << 63)):
        add("int %d" % v, v)
    for v in (0.0, -0.0, 0.1, 1e300, -2.5, float("inf")):
        add("double %r" % v, v)
    for v in (0.1, 1.5, -3.25, 3.4e38):
        packed = msgpack.packb(v, use_single_float=True)
        out.append(("single %r" % v, packed, render(single(v), [])))
    for n in (0, 1, 31, 32, 255, 256, 1000, 65536):
        add("str %d" % n, text(n, n))
    add("str utf-8", "zelva \u017eelva \u6c34")
    for n in (0, 1, 255, 256, 1000, 65536):
        add("bin %d" % n, data(n, n))
    for n in (1, 2, 4, 8, 16, 0, 3, 255, 256, 1000, 65536):
        add("ext %d" % n, msgpack.ExtType(n % 128, data(n, 3)))
    for n in (0, 15, 16, 65535, 65536):
        p = msgpack.Packer()
        out.append(("array header %d" % n, p.pack_array_header(n), ["array:%d" % n]))
        out.append(("map header %d" % n, p.pack_map_header(n), ["map:%d" % n]))
    add("array of 3", [1, "two", None])
    add("array of 20", list(range(20)))
    add("nested", {"a": [1, 2.5, None, {"b": b"\x00\x01"}], "c": True})
    add("table header", {
        "Table": "Realtime", "Action": "Select", "Reqid": 12345, "Errno": 0,
        "Error": "", "Columns": [
            {"Name": "ID", "Type": 4, "Length": 4},
            {"Name": "Value", "Type": 7, "Length": 8},
        ]})
    add("map of 16", {("k%02d" % i): i * 1000 for i in range(16)})
    return out


def decode(path):
    with open(path, "rb") as f:
        # Bytes that are not UTF-8 survive as surrogates and render unchanged.
        unpacker = msgpack.Unpacker(f, raw=False, strict_map_key=False,
                                    unicode_errors="surrogateescape",
                                    max_buffer_size=1 << 26)
        for obj in unpacker:
            print(" ".join(render(obj, [])))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--decode":
        decode(sys.argv[2])
        return
    for desc, packed, tokens in vectors():
        print("%s\t%s\t%s" % (desc, packed.hex(), " ".join(tokens)))


if __name__ == "__main__":
    main()
