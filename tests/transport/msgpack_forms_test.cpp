// ZCBuffer, MessagePack: every form at its boundary values, written in the
// shortest form and read back by unpack_value and by the matching reader,
// whole or split over two blocks at any byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "memory_stream.h"

namespace {
// Selects the checks that check_value and check_reader apply; kBool and kReal have no reader of
// their own, so check_reader hands them to check_value through its default case.
enum Kind { kNil, kBool, kInt, kReal, kStr, kBin, kExt, kArray, kMap };

// One item under test: pack writes it, wire holds the exact bytes expected, and for str, bin and
// ext the wire ends with a payload of `number` bytes that tail cuts back out.
struct Form {
    std::string what;
    std::function<int(ZCBuffer&)> pack;
    Bytes wire;
    Kind kind;
    int type;        // unpack_value's type code
    int64_t number;  // integer, bool, length or count
    // Compared exactly against the decoded real, so 1.5f must come back as the double 1.5.
    double real = 0;
    // Left at 0 for every non-ext form, so check_value expects a binary item to report subtype 0.
    int8_t ext = 0;
};

// Packs through pack_int64, so the writer must choose the shortest form itself; for example 200 is
// above the positive fixint range of 0 to 127, so its wire is "cc c8".
Form int_form(int64_t v, const char* wire, int type) {
    return {"int " + std::to_string(v), [v](ZCBuffer& b) { return b.pack_int64(v); }, hex(wire), kInt, type, v};
}

// `number` holds the value reinterpreted as signed, so UINT64_MAX is checked as -1 against both
// payload.integer and unpack_int.
Form uint_form(uint64_t v, const char* wire, int type) {
    return {"uint " + std::to_string(v), [v](ZCBuffer& b) { return b.pack_uint64(v); }, hex(wire), kInt, type,
            static_cast<int64_t>(v)};
}

// The text comes from pattern seeded with n, so each length gets its own bytes; the wire is the
// head followed by that text unchanged.
Form str_form(size_t n, const char* head) {
    Bytes text = pattern(n, static_cast<uint32_t>(n));
    return {"str " + std::to_string(n),
            [text](ZCBuffer& b) { return b.pack_string(reinterpret_cast<const char*>(text.data()), text.size()); },
            concat({hex(head), text}), kStr, VALUE_STRING, static_cast<int64_t>(n)};
}

// Seeded with n + 7 so a binary payload differs from the string payload of the same length.
Form bin_form(size_t n, const char* head) {
    Bytes data = pattern(n, static_cast<uint32_t>(n) + 7);
    return {"bin " + std::to_string(n), [data](ZCBuffer& b) { return b.pack_binary(data.data(), data.size()); },
            concat({hex(head), data}), kBin, VALUE_BINARY, static_cast<int64_t>(n)};
}

// pack_ext writes only the header; the lambda then appends the payload with write_bytes, and
// returns a nonzero header result at once without writing the payload.
Form ext_form(uint32_t n, int8_t t, const char* head) {
    Bytes data = pattern(n, n + 3);
    Form f{"ext " + std::to_string(n),
           [data, n, t](ZCBuffer& b) {
               int r = b.pack_ext(n, t);
               return r != 0 ? r : b.write_bytes(data.data(), data.size());
           },
           concat({hex(head), data}), kExt, VALUE_BINARY, n};
    // Set after construction because ext follows the defaulted real; check_value compares it as
    // the subtype and check_reader as the type from unpack_ext_header.
    f.ext = t;
    return f;
}

// Arrays and maps are written as heads only, so the wire holds no elements and `number` is the
// count the readers must report.
Form head_form(Kind kind, uint32_t n, const char* wire) {
    const bool array = kind == kArray;
    return {(array ? "array " : "map ") + std::to_string(n),
            [array, n](ZCBuffer& b) { return array ? b.pack_array(n) : b.pack_map(n); }, hex(wire), kind,
            array ? VALUE_ARRAY : VALUE_MAP, n};
}

// Sizes sit on both sides of each form change; for example str 31 still fits the one-byte head
// "bf", while 32 needs "d9 20".
std::vector<Form> all_forms() {
    std::vector<Form> f = {
        {"nil", [](ZCBuffer& b) { return b.pack_nil(); }, hex("c0"), kNil, VALUE_NULL, 0},
        {"false", [](ZCBuffer& b) { return b.pack_bool(false); }, hex("c2"), kBool, VALUE_BOOL, 0},
        {"true", [](ZCBuffer& b) { return b.pack_bool(true); }, hex("c3"), kBool, VALUE_BOOL, 1},
        int_form(0, "00", VALUE_INT8),
        int_form(127, "7f", VALUE_INT8),
        int_form(128, "cc 80", VALUE_INT8),
        int_form(200, "cc c8", VALUE_INT8),
        int_form(255, "cc ff", VALUE_INT8),
        int_form(256, "cd 01 00", VALUE_INT16),
        int_form(65535, "cd ff ff", VALUE_INT16),
        int_form(65536, "ce 00 01 00 00", VALUE_INT32),
        int_form(70000, "ce 00 01 11 70", VALUE_INT32),
        int_form(4294967295, "ce ff ff ff ff", VALUE_INT32),
        int_form(4294967296, "cf 00 00 00 01 00 00 00 00", VALUE_INT64),
        int_form(INT64_MAX, "cf 7f ff ff ff ff ff ff ff", VALUE_INT64),
        int_form(-1, "ff", VALUE_INT8),
        int_form(-5, "fb", VALUE_INT8),
        int_form(-32, "e0", VALUE_INT8),
        int_form(-33, "d0 df", VALUE_INT8),
        int_form(-128, "d0 80", VALUE_INT8),
        int_form(-129, "d1 ff 7f", VALUE_INT16),
        int_form(-200, "d1 ff 38", VALUE_INT16),
        int_form(-32768, "d1 80 00", VALUE_INT16),
        int_form(-32769, "d2 ff ff 7f ff", VALUE_INT32),
        int_form(INT32_MIN, "d2 80 00 00 00", VALUE_INT32),
        int_form(int64_t{INT32_MIN} - 1, "d3 ff ff ff ff 7f ff ff ff", VALUE_INT64),
        int_form(INT64_MIN, "d3 80 00 00 00 00 00 00 00", VALUE_INT64),
        uint_form(127, "7f", VALUE_INT8),
        uint_form(128, "cc 80", VALUE_INT8),
        uint_form(UINT64_MAX, "cf ff ff ff ff ff ff ff ff", VALUE_INT64),
        {"float 1.5", [](ZCBuffer& b) { return b.pack_float(1.5f); }, hex("ca 3f c0 00 00"), kReal, VALUE_FLOAT, 0,
         1.5},
        {"double 0.1", [](ZCBuffer& b) { return b.pack_double(0.1); }, hex("cb 3f b9 99 99 99 99 99 9a"), kReal,
         VALUE_DOUBLE, 0, 0.1},
        {"str abc", [](ZCBuffer& b) { return b.pack_string("abc"); }, hex("a3 61 62 63"), kStr, VALUE_STRING, 3},
        str_form(0, "a0"),
        str_form(31, "bf"),
        str_form(32, "d9 20"),
        str_form(40, "d9 28"),
        str_form(255, "d9 ff"),
        str_form(256, "da 01 00"),
        str_form(65535, "da ff ff"),
        str_form(65536, "db 00 01 00 00"),
        bin_form(0, "c4 00"),
        bin_form(255, "c4 ff"),
        bin_form(256, "c5 01 00"),
        bin_form(65535, "c5 ff ff"),
        bin_form(65536, "c6 00 01 00 00"),
        ext_form(0, 5, "c7 00 05"),
        ext_form(1, -1, "c7 01 ff"),
        ext_form(255, 1, "c7 ff 01"),
        ext_form(256, 2, "c8 01 00 02"),
        ext_form(65535, 3, "c8 ff ff 03"),
        ext_form(65536, 4, "c9 00 01 00 00 04"),
        head_form(kArray, 0, "90"),
        head_form(kArray, 15, "9f"),
        head_form(kArray, 16, "dc 00 10"),
        head_form(kArray, 65535, "dc ff ff"),
        head_form(kArray, 65536, "dd 00 01 00 00"),
        head_form(kMap, 0, "80"),
        head_form(kMap, 15, "8f"),
        head_form(kMap, 16, "de 00 10"),
        head_form(kMap, 65535, "de ff ff"),
        head_form(kMap, 65536, "df 00 01 00 00"),
    };
    return f;
}

// Writes one form into a fresh sink and ends the message so the bytes are written out; payload_of
// reduces them to what is compared with wire. EXPECT rather than ASSERT lets a failed pack still
// return what it wrote.
Bytes packed(const Form& f) {
    SinkFixture s;
    EXPECT_EQ(f.pack(s.buf), 0);
    EXPECT_EQ(s.buf.end_message(), 0);
    return payload_of(s.sink.written);
}

// The last `number` bytes of the wire, meaningful only for str, bin and ext; for str 40 the wire
// is "d9 28" plus 40 bytes, and tail returns those 40.
Bytes tail(const Form& f) { return Bytes(f.wire.end() - f.number, f.wire.end()); }

// Only string and binary results own a buffer that must be released with std::free; the other
// types keep their value inside the payload union.
void free_value(TypedValue& v) {
    if (v.type == VALUE_STRING || v.type == VALUE_BINARY) std::free(v.payload.bytes);
}

// Reads one item with unpack_value and checks the type code, then the payload field that the kind
// fills in. A length ASSERT comes before each byte comparison, so a wrong length never reads past
// the returned buffer.
void check_value(const Form& f, ZCBuffer& buf) {
    TypedValue v{};
    ASSERT_EQ(buf.unpack_value(v), 0);
    EXPECT_EQ(v.type, f.type);
    switch (f.kind) {
    case kNil: break;
    case kBool:
    case kInt: EXPECT_EQ(v.payload.integer, f.number); break;
    case kReal: EXPECT_EQ(v.payload.real, f.real); break;
    case kArray:
    case kMap: EXPECT_EQ(v.length, f.number); break;
    case kStr:
        ASSERT_EQ(v.length, f.number);
        EXPECT_EQ(Bytes(static_cast<uint8_t*>(v.payload.bytes), static_cast<uint8_t*>(v.payload.bytes) + v.length),
                  tail(f));
        // A decoded string must also be NUL-terminated one byte past its length.
        EXPECT_EQ(static_cast<char*>(v.payload.bytes)[v.length], '\0');
        break;
    case kBin:
    case kExt:
        ASSERT_EQ(v.length, f.number);
        // An ext type is reported as an unsigned byte, so a type of -1 must come back as 255.
        EXPECT_EQ(v.subtype, static_cast<uint8_t>(f.ext));
        // An empty binary or ext yields a null pointer rather than an allocation.
        if (v.length == 0) EXPECT_EQ(v.payload.bytes, nullptr);
        else EXPECT_EQ(Bytes(static_cast<uint8_t*>(v.payload.bytes), static_cast<uint8_t*>(v.payload.bytes) + v.length),
                       tail(f));
        break;
    }
    free_value(v);
}

// Reads the item with the reader made for its kind; n starts at -9 so a reader that writes nothing
// cannot pass for a count of 0 or -1.
void check_reader(const Form& f, ZCBuffer& buf) {
    int64_t n = -9;
    uint32_t len = 0;
    // Sized to the payload only for bin and ext, whose readers consume just the header and leave
    // the payload to read_bytes.
    Bytes rest(f.kind == kBin || f.kind == kExt ? f.number : 0);
    switch (f.kind) {
    case kNil: EXPECT_EQ(buf.unpack_nil(), 0); break;
    case kInt:
        ASSERT_EQ(buf.unpack_int(n), 0);
        EXPECT_EQ(n, f.number);
        break;
    case kArray:
    case kMap:
        ASSERT_EQ(f.kind == kArray ? buf.unpack_array(n) : buf.unpack_map(n), 0);
        EXPECT_EQ(n, f.number);
        break;
    case kStr: {
        char* text = nullptr;
        size_t length = 0;
        ASSERT_EQ(buf.unpack_string(text, length), 0);
        EXPECT_EQ(Bytes(text, text + length), tail(f));
        std::free(text);
        break;
    }
    case kBin:
        // Only the length is consumed here; the payload is read next so that expect_drained holds
        // afterwards.
        ASSERT_EQ(buf.unpack_binary_length(len), 0);
        EXPECT_EQ(len, f.number);
        ASSERT_EQ(buf.read_bytes(rest.data(), rest.size()), 0);
        EXPECT_EQ(rest, tail(f));
        break;
    case kExt: {
        int8_t t = 0;
        ASSERT_EQ(buf.unpack_ext_header(len, t), 0);
        EXPECT_EQ(len, f.number);
        EXPECT_EQ(t, f.ext);
        ASSERT_EQ(buf.read_bytes(rest.data(), rest.size()), 0);
        EXPECT_EQ(rest, tail(f));
        break;
    }
    default: check_value(f, buf); break;
    }
}

// The item's bytes as two blocks, split after `k` bytes.
Bytes split_at(const Bytes& item, size_t k) {
    // A cut of 0 or of the full size would leave one block empty, so callers cut only between 1
    // and size - 1.
    return concat({block(0, 0, Bytes(item.begin(), item.begin() + k)), block(1, 0, Bytes(item.begin() + k, item.end()))});
}

// Confirms the reader took exactly the item's bytes: nothing is available and a further one-byte
// read fails.
void expect_drained(ZCBuffer& buf) {
    uint8_t b;
    EXPECT_EQ(buf.available(), 0u);
    EXPECT_NE(buf.read_u8(b), 0);
}
}  // namespace

// Short results are compared as hex text so that a failure prints readable bytes; long ones are
// compared raw to keep the messages small.
TEST(MessagePack, EveryFormIsWrittenShortest) {
    for (const auto& f : all_forms()) {
        SCOPED_TRACE(f.what);
        const Bytes got = packed(f);
        if (got.size() < 16) EXPECT_EQ(to_hex(got), to_hex(f.wire));
        else EXPECT_EQ(got, f.wire);
    }
}

TEST(MessagePack, EveryFormReadsBackByValueAndByItsReader) {
    for (const auto& f : all_forms()) {
        SCOPED_TRACE(f.what);
        // Two sources, because each read path consumes its input and must start from the first
        // byte.
        SourceFixture a(blocks_of(f.wire)), b(blocks_of(f.wire));
        check_value(f, a.buf);
        expect_drained(a.buf);
        check_reader(f, b.buf);
        expect_drained(b.buf);
    }
}

// Heads split at every byte; payloads split near both of their ends.
TEST(MessagePack, ItemsSplitOverTwoBlocksReadTheSame) {
    for (const auto& f : all_forms()) {
        // Skips one-byte forms, which cannot be cut, and the 65536-byte payload forms, whose
        // halves could exceed one block.
        if (f.wire.size() < 2 || f.wire.size() > 65535) continue;
        std::vector<size_t> cuts;
        // Cuts 1 to 10 fall inside every head, including the 9-byte int64 form and the 6-byte
        // ext32 head.
        for (size_t k = 1; k < f.wire.size() && k <= 10; ++k) cuts.push_back(k);
        // Items longer than 12 bytes also get a cut before their last byte, so the final payload
        // byte arrives alone in the second block.
        if (f.wire.size() > 12) cuts.push_back(f.wire.size() - 1);
        for (size_t k : cuts) {
            SCOPED_TRACE(f.what + " cut " + std::to_string(k));
            SourceFixture a(split_at(f.wire, k)), b(split_at(f.wire, k));
            check_value(f, a.buf);
            expect_drained(a.buf);
            check_reader(f, b.buf);
            expect_drained(b.buf);
        }
    }
}

// On the write side a head's first byte may end a block and its fixed part
// open the next; the payload follows through write_bytes.
TEST(MessagePack, WrittenHeadsMaySplitAfterTheFirstByte) {
    // The 65243 filler bytes leave room for only the 0xd3 of the int64 head in a block of 65244
    // bytes; its eight value bytes and the string's one-byte head open the second block.
    SinkFixture s;
    const Bytes fill = pattern(65243);
    ASSERT_EQ(s.buf.write_bytes(fill.data(), fill.size()), 0);
    ASSERT_EQ(s.buf.pack_int64(INT64_MIN), 0);
    ASSERT_EQ(s.buf.pack_string(std::string(20, 'q')), 0);
    ASSERT_EQ(s.buf.end_message(), 0);
    auto blocks = split_blocks(s.sink.written);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].payload.size(), 65244u);
    EXPECT_EQ(blocks[0].payload.back(), 0xd3);
    EXPECT_EQ(to_hex(Bytes(blocks[1].payload.begin(), blocks[1].payload.begin() + 9)),
              "80 00 00 00 00 00 00 00 b4");

    // Reads the item back across the boundary after skipping exactly the filler.
    SourceFixture r(s.sink.written);
    Bytes skip(fill.size());
    ASSERT_EQ(r.buf.read_bytes(skip.data(), skip.size()), 0);
    int64_t v = 0;
    ASSERT_EQ(r.buf.unpack_int(v), 0);
    EXPECT_EQ(v, INT64_MIN);
    // 32 bytes hold the 20 characters and the terminator.
    char text[32];
    ASSERT_EQ(r.buf.unpack_string_into(text, sizeof text), 0);
    EXPECT_EQ(std::string(text), std::string(20, 'q'));
}

// Each case gives the expected result and exact bytes; failing cases expect an empty payload,
// since nothing may be written. A bool of 5 writes true, an INT32 of 70000 takes the shortest form
// rather than the type's width, and a float of 0.1 is first rounded to single precision.
TEST(MessagePack, PackValueFollowsTheTypeCode) {
    // Static so that the pointers stored in the cases stay valid for the loop.
    static uint8_t two[] = {1, 2};
    static char abc[] = "abc";
    // Each builder sets just the one union member that its type code reads.
    auto value = [](int type, int64_t i) {
        TypedValue v{};
        v.type = static_cast<uint8_t>(type);
        v.payload.integer = i;
        return v;
    };
    auto real = [](int type, double d) {
        TypedValue v{};
        v.type = static_cast<uint8_t>(type);
        v.payload.real = d;
        return v;
    };
    auto bytes = [](int type, void* p, int32_t n) {
        TypedValue v{};
        v.type = static_cast<uint8_t>(type);
        v.payload.bytes = p;
        v.length = n;
        return v;
    };
    struct Case {
        const char* what;
        TypedValue v;
        int result;
        const char* wire;
    } cases[] = {
        {"null", value(VALUE_NULL, 0), 0, "c0"},
        {"bool", value(VALUE_BOOL, 5), 0, "c3"},
        {"bool 0", value(VALUE_BOOL, 0), 0, "c2"},
        {"int8", value(VALUE_INT8, -100), 0, "d0 9c"},
        {"int16", value(VALUE_INT16, -200), 0, "d1 ff 38"},
        {"int32", value(VALUE_INT32, 70000), 0, "ce 00 01 11 70"},
        {"int64", value(VALUE_INT64, 4294967296), 0, "cf 00 00 00 01 00 00 00 00"},
        {"float", real(VALUE_FLOAT, 0.1), 0, "ca 3d cc cc cd"},
        {"double", real(VALUE_DOUBLE, 0.1), 0, "cb 3f b9 99 99 99 99 99 9a"},
        {"datetime", real(VALUE_DATETIME, 1.0), 0, "cb 3f f0 00 00 00 00 00 00"},
        {"string", bytes(VALUE_STRING, abc, 3), 0, "a3 61 62 63"},
        {"null string", bytes(VALUE_STRING, nullptr, 0), 0, "a0"},
        {"binary", bytes(VALUE_BINARY, two, 2), 0, "c4 02 01 02"},
        {"variant", bytes(VALUE_VARIANT, two, 1), 0, "c4 01 01"},
        {"empty binary", bytes(VALUE_BINARY, nullptr, 0), 0, "c4 00"},
        {"negative length", bytes(VALUE_BINARY, two, -1), -1, ""},
        {"missing bytes", bytes(VALUE_BINARY, nullptr, 2), -1, ""},
        {"array", value(VALUE_ARRAY, 0), -1, ""},
        {"map", value(VALUE_MAP, 0), -1, ""},
        {"unknown", value(200, 0), -1, ""},
    };
    // end_message must still succeed after a failed pack_value, so a failed pack leaves the buffer
    // usable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SinkFixture s;
        EXPECT_EQ(s.buf.pack_value(c.v), c.result);
        ASSERT_EQ(s.buf.end_message(), 0);
        EXPECT_EQ(to_hex(payload_of(s.sink.written)), to_hex(hex(c.wire)));
    }
}

// The first five c0 bytes are read as absent values by five different readers; each later reader
// is given a first byte it does not accept.
TEST(MessagePack, NilAndWrongFirstBytes) {
    SourceFixture f(block(1, 0, hex("c0 c0 c0 c0 c0 a3 dc a3 c0 c0 00 c4 c1 92")));
    int64_t n = 0;
    // Starts at 9 so that the 0 written for nil shows.
    uint32_t len = 9;
    ASSERT_EQ(f.buf.unpack_array(n), 0);
    EXPECT_EQ(n, -1);
    ASSERT_EQ(f.buf.unpack_map(n), 0);
    EXPECT_EQ(n, -1);
    ASSERT_EQ(f.buf.unpack_binary_length(len), 0);
    EXPECT_EQ(len, 0u);
    // Filled with "zzz" so that the empty string written for nil shows.
    char text[4] = "zzz";
    ASSERT_EQ(f.buf.unpack_string_into(text, sizeof text), 0);
    EXPECT_EQ(text[0], '\0');
    char* owned = nullptr;
    // Starts at 7, and owned must still be a real empty string after nil.
    size_t length = 7;
    ASSERT_EQ(f.buf.unpack_string(owned, length), 0);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(owned[0], '\0');
    std::free(owned);
    // Each rejected first byte is consumed, so the next call starts at the following byte.
    EXPECT_EQ(f.buf.unpack_array(n), -1);       // a3
    EXPECT_EQ(f.buf.unpack_map(n), -1);         // dc
    // unpack_int returns the byte it does not accept instead of -1; the second call gets 0xc0,
    // which it also returns.
    EXPECT_EQ(f.buf.unpack_int(n), 0xa3);       // unknown byte comes back
    EXPECT_EQ(f.buf.unpack_int(n), 0xc0);
    EXPECT_EQ(f.buf.unpack_string_into(text, sizeof text), 0);  // c0: empty
    EXPECT_EQ(f.buf.unpack_nil(), -1);          // 00
    int8_t t = 0;
    EXPECT_EQ(f.buf.unpack_ext_header(len, t), -1);  // c4
    TypedValue v{};
    EXPECT_EQ(f.buf.unpack_value(v), -1);       // c1
    ASSERT_EQ(f.buf.unpack_value(v), 0);        // 92
    EXPECT_EQ(v.type, VALUE_ARRAY);
    EXPECT_EQ(v.length, 2);
    EXPECT_NE(f.buf.unpack_nil(), 0);  // nothing left
}

// With capacity 3 a 3-byte string has no room for its terminator: the call returns 1, leaves text
// untouched and consumes only the head, so read_bytes then finds the payload.
TEST(MessagePack, StringIntoNeedsRoomForTheTerminator) {
    SourceFixture f(block(1, 0, hex("a3 61 62 63 a3 61 62 63")));
    char text[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(f.buf.unpack_string_into(text, 3), 1);
    EXPECT_EQ(text[0], '#');
    Bytes rest(3);
    ASSERT_EQ(f.buf.read_bytes(rest.data(), 3), 0);
    EXPECT_EQ(rest, hex("61 62 63"));
    ASSERT_EQ(f.buf.unpack_string_into(text, 4), 0);
    EXPECT_STREQ(text, "abc");
}

// The fixext heads d4 to d8 carry no length field; their lengths of 1, 2, 4, 8 and 16 are implied
// by the first byte.
TEST(MessagePack, ExtFixFormsReadWithImpliedLengths) {
    const struct {
        const char* head;
        uint32_t length;
    } cases[] = {{"d4 09", 1}, {"d5 09", 2}, {"d6 09", 4}, {"d7 09", 8}, {"d8 09", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        const Bytes data = pattern(c.length);
        SourceFixture a(block(1, 0, concat({hex(c.head), data}))), b(block(1, 0, concat({hex(c.head), data})));
        uint32_t len = 0;
        int8_t t = 0;
        ASSERT_EQ(a.buf.unpack_ext_header(len, t), 0);
        EXPECT_EQ(len, c.length);
        EXPECT_EQ(t, 9);
        TypedValue v{};
        ASSERT_EQ(b.buf.unpack_value(v), 0);
        EXPECT_EQ(v.type, VALUE_BINARY);
        EXPECT_EQ(v.subtype, 9);
        ASSERT_EQ(v.length, static_cast<int32_t>(c.length));
        EXPECT_EQ(Bytes(static_cast<uint8_t*>(v.payload.bytes), static_cast<uint8_t*>(v.payload.bytes) + v.length), data);
        // Freed directly, since the type was just checked to be binary.
        std::free(v.payload.bytes);
        expect_drained(b.buf);
    }
}
