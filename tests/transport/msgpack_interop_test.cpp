// MessagePack against an independent implementation (Debian's
// python3-msgpack): its bytes, committed as vectors, read back correctly, and
// what this library writes decodes there to the same items.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "external_tools.h"

namespace {
// The vectors' token format (see make_msgpack_vectors.py): short payloads in
// hex, long ones as length and FNV-1a 64.
std::string digest(const uint8_t* p, size_t n) {
    // Payloads of 32 bytes or fewer are spelled out in lowercase hex, so "abc" gives "616263".
    char tmp[40];
    if (n <= 32) {
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(tmp, sizeof tmp, "%02x", p[i]);
            s += tmp;
        }
        return s;
    }
    // Longer payloads use FNV-1a 64 (standard offset basis and prime, XOR each byte and then
    // multiply) and are written as "length:hash" with 16 hex digits, for example "300:" followed
    // by the hash.
    uint64_t h = 0xcbf29ce484222325u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3u;
    std::snprintf(tmp, sizeof tmp, "%zu:%016" PRIx64, n, h);
    return tmp;
}

std::string int_token(int64_t v) { return "int:" + std::to_string(v); }

// Formats the double's bit pattern, so the comparison is exact and 1.5f widened to double gives
// the same token as real_token(1.5).
std::string real_token(double d) {
    char tmp[32];
    std::snprintf(tmp, sizeof tmp, "f64:%016" PRIx64, std::bit_cast<uint64_t>(d));
    return tmp;
}

// Splits the token column on whitespace.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// unpack_value cannot tell ext from binary by its type code: both are
// "bytes" with their extension type.
std::string as_bytes_token(const std::string& token) {
    // "bin:X" becomes "bytes:0:X", because binary reports subtype 0, and "ext:5:0908" becomes
    // "bytes:5:0908"; all other tokens pass through unchanged.
    if (token.rfind("bin:", 0) == 0) return "bytes:0:" + token.substr(4);
    if (token.rfind("ext:", 0) == 0) return "bytes:" + token.substr(4);
    return token;
}

// Builds the vector token format from unpack_value's result; the subtype is cast back to int8 so
// that an ext type of -1 prints as -1 and not 255.
std::string value_token(const TypedValue& v) {
    const auto* p = static_cast<const uint8_t*>(v.payload.bytes);
    switch (v.type) {
    case VALUE_NULL: return "nil";
    case VALUE_BOOL: return v.payload.integer ? "true" : "false";
    case VALUE_INT8:
    case VALUE_INT16:
    case VALUE_INT32:
    case VALUE_INT64: return int_token(v.payload.integer);
    case VALUE_FLOAT:
    case VALUE_DOUBLE: return real_token(v.payload.real);
    case VALUE_STRING: return "str:" + digest(p, static_cast<size_t>(v.length));
    case VALUE_BINARY:
        return "bytes:" + std::to_string(static_cast<int8_t>(v.subtype)) + ":" + digest(p, static_cast<size_t>(v.length));
    case VALUE_ARRAY: return "array:" + std::to_string(v.length);
    case VALUE_MAP: return "map:" + std::to_string(v.length);
    default: return "?";
    }
}

// Reads items with unpack_value until the block is used up.
std::vector<std::string> walk_by_value(ZCBuffer& buf) {
    // read_block loads the first block explicitly before available() can report anything.
    std::vector<std::string> out;
    if (buf.read_block() != 0) return {"no block"};
    while (buf.available() > 0) {
        TypedValue v{};
        // A failure returns one token giving how many items were read, so the mismatch shows where
        // decoding stopped.
        if (buf.unpack_value(v) != 0) return {"failed after " + std::to_string(out.size())};
        out.push_back(value_token(v));
        if (v.type == VALUE_STRING || v.type == VALUE_BINARY) std::free(v.payload.bytes);
    }
    return out;
}

// Reads the n payload bytes left after a bin or ext header and appends their digest.
std::string payload_token(ZCBuffer& buf, const std::string& prefix, uint32_t n) {
    Bytes data(n);
    if (buf.read_bytes(data.data(), n) != 0) return "failed";
    return prefix + digest(data.data(), n);
}

// Reads each expected item with the reader made for its kind.
std::string read_with_reader(ZCBuffer& buf, const std::string& expected) {
    // The kind is the token text before the first colon, so "ext:5:0908" selects the ext reader;
    // results use the vector's own format and are compared without as_bytes_token.
    const std::string kind = expected.substr(0, expected.find(':'));
    int64_t n = 0;
    uint32_t len = 0;
    if (kind == "nil") return buf.unpack_nil() == 0 ? "nil" : "failed";
    if (kind == "int") return buf.unpack_int(n) == 0 ? int_token(n) : "failed";
    if (kind == "array") return buf.unpack_array(n) == 0 ? "array:" + std::to_string(n) : "failed";
    if (kind == "map") return buf.unpack_map(n) == 0 ? "map:" + std::to_string(n) : "failed";
    if (kind == "bin") return buf.unpack_binary_length(len) == 0 ? payload_token(buf, "bin:", len) : "failed";
    if (kind == "ext") {
        int8_t t = 0;
        if (buf.unpack_ext_header(len, t) != 0) return "failed";
        return payload_token(buf, "ext:" + std::to_string(t) + ":", len);
    }
    if (kind == "str") {
        char* text = nullptr;
        size_t length = 0;
        if (buf.unpack_string(text, length) != 0) return "failed";
        std::string token = "str:" + digest(reinterpret_cast<uint8_t*>(text), length);
        std::free(text);
        return token;
    }
    TypedValue v{};  // booleans and floats have no reader of their own
    return buf.unpack_value(v) == 0 ? value_token(v) : "failed";
}

// One line of the vector file: a name, the wire in hex and the space-separated tokens.
struct Vector {
    std::string what;
    Bytes wire;
    std::vector<std::string> tokens;
};

// Lines without two tabs are skipped; a missing file yields no vectors, which the count ASSERT in
// the test then reports.
std::vector<Vector> load_vectors() {
    std::ifstream in(source_path("tests/transport/vectors/msgpack_vectors.tsv"));
    std::vector<Vector> out;
    for (std::string line; std::getline(in, line);) {
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        out.push_back({line.substr(0, a), hex(line.substr(a + 1, b - a - 1)), words(line.substr(b + 1))});
    }
    return out;
}
}  // namespace

TEST(MessagePackInterop, VectorsFromPythonReadBack) {
    const auto vectors = load_vectors();
    ASSERT_GE(vectors.size(), 70u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.what);
        // One block is at most 65535 bytes: longer vectors span two.
        const size_t cut = std::min<size_t>(v.wire.size(), 60000);
        const Bytes wire = concat({block(0, 0, Bytes(v.wire.begin(), v.wire.begin() + cut)),
                                   block(1, 0, Bytes(v.wire.begin() + cut, v.wire.end()))});
        SourceFixture a(wire);
        std::vector<std::string> expected;
        for (const auto& t : v.tokens) expected.push_back(as_bytes_token(t));
        EXPECT_EQ(walk_by_value(a.buf), expected);

        SourceFixture b(wire);
        std::vector<std::string> got;
        for (const auto& t : v.tokens) got.push_back(read_with_reader(b.buf, t));
        EXPECT_EQ(got, v.tokens);
        // The reader path must also consume every byte of the vector.
        EXPECT_EQ(b.buf.available(), 0u);
    }
}

// Every case is written into one message in order, and the decoder's output line i must equal the
// tokens of case i, so a container's line lists its elements too, as in "array:3 int:1 str:74776f
// nil".
TEST(MessagePackInterop, WhatWeWriteDecodesInPython) {
    const Bytes big = pattern(70000, 5);
    const std::string text300(300, 'w');
    const std::string big_text(big.begin(), big.end());
    static uint8_t two[] = {9, 8};
    auto typed = [](int type, int64_t i) {
        TypedValue v{};
        v.type = static_cast<uint8_t>(type);
        v.payload.integer = i;
        return v;
    };
    struct Case {
        std::function<int(ZCBuffer&)> write;
        std::string tokens;
    };
    // Chained writes use ||, which stops at the first nonzero result; the case then returns 1,
    // which still fails the ASSERT.
    std::vector<Case> cases = {
        {[](ZCBuffer& b) { return b.pack_nil(); }, "nil"},
        {[](ZCBuffer& b) { return b.pack_bool(true); }, "true"},
        {[](ZCBuffer& b) { return b.pack_float(1.5f); }, real_token(1.5)},
        {[](ZCBuffer& b) { return b.pack_double(0.1); }, real_token(0.1)},
        {[](ZCBuffer& b) { return b.pack_uint64(UINT64_MAX); }, "int:-1"},
        {[](ZCBuffer& b) { return b.pack_string("abc"); }, "str:616263"},
        {[&](ZCBuffer& b) { return b.pack_string(text300); },
         "str:" + digest(reinterpret_cast<const uint8_t*>(text300.data()), text300.size())},
        {[&](ZCBuffer& b) { return b.pack_string(big_text); }, "str:" + digest(big.data(), big.size())},
        {[](ZCBuffer& b) { return b.pack_binary(nullptr, 0); }, "bin:"},
        {[&](ZCBuffer& b) { return b.pack_binary(big.data(), 300); }, "bin:" + digest(big.data(), 300)},
        {[&](ZCBuffer& b) { return b.pack_binary(big.data(), big.size()); }, "bin:" + digest(big.data(), big.size())},
        {[&](ZCBuffer& b) { return b.pack_ext(2, 5) || b.write_bytes(two, 2); }, "ext:5:0908"},
        {[&](ZCBuffer& b) { return b.pack_ext(70000, 127) || b.write_bytes(big.data(), big.size()); },
         "ext:127:" + digest(big.data(), big.size())},
        {[](ZCBuffer& b) { return b.pack_array(3) || b.pack_int32(1) || b.pack_string("two") || b.pack_nil(); },
         "array:3 int:1 str:74776f nil"},
        {[&](ZCBuffer& b) { return b.pack_value(typed(VALUE_INT16, -200)); }, "int:-200"},
        {[&](ZCBuffer& b) { return b.pack_value(typed(VALUE_BOOL, 0)); }, "false"},
    };
    // The same integer boundaries as the forms test, so the decoder also sees each form the writer
    // chooses.
    const int64_t ints[] = {0,      127,    128,    255,       256,       65535,     65536,
                            4294967295,     4294967296,     INT64_MAX, -1,        -32,       -33,
                            -128,   -129,   -32768, -32769, INT32_MIN, int64_t{INT32_MIN} - 1, INT64_MIN};
    for (int64_t v : ints)
        cases.push_back({[v](ZCBuffer& b) { return b.pack_int64(v); }, int_token(v)});
    // 15, 16 and 65536 lie on both sides of the changes from a one-byte head to a 16-bit count and
    // from a 16-bit count to a 32-bit count.
    for (uint32_t n : {15u, 16u, 65536u}) {
        std::string array = "array:" + std::to_string(n), map = "map:" + std::to_string(n);
        for (uint32_t i = 0; i < n; ++i) array += " nil";
        for (uint32_t i = 0; i < n; ++i) map += " int:" + std::to_string(i) + " true";
        cases.push_back({[n](ZCBuffer& b) {
                             int r = b.pack_array(n);
                             for (uint32_t i = 0; i < n && r == 0; ++i) r = b.pack_nil();
                             return r;
                         },
                         array});
        cases.push_back({[n](ZCBuffer& b) {
                             int r = b.pack_map(n);
                             // Map keys are written with pack_uint64, so key i is expected as
                             // "int:i" followed by "true".
                             for (uint32_t i = 0; i < n && r == 0; ++i) r = b.pack_uint64(i) || b.pack_bool(true);
                             return r;
                         },
                         map});
    }

    SinkFixture s;
    for (const auto& c : cases) ASSERT_EQ(c.write(s.buf), 0);
    ASSERT_EQ(s.buf.end_message(), 0);
    // The decoder reads the payload from a temporary file rather than from the framed blocks.
    TempFile file(payload_of(s.sink.written));
    const auto r = run_command("/usr/bin/python3 " + source_path("tests/transport/vectors/make_msgpack_vectors.py") +
                               " --decode " + file.path());
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(std::string(r.out.begin(), r.out.end()));
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string line;
        // ASSERT stops at the first missing line and reports how many items the decoder produced.
        ASSERT_TRUE(std::getline(lines, line)) << "python decoded only " << i << " items";
        EXPECT_EQ(line, cases[i].tokens) << "item " << i;
    }
}
