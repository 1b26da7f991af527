// Reading cells as TypedValue records, and releasing records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "hex_bytes.h"
#include "table/zc_value_read.h"

using namespace zc;

namespace {

ZCColumnShape col(int type, int length = 0, bool mask = false) { return make_column_shape(type, length, mask); }

struct FreeValue {
    void operator()(TypedValue* v) const { zc2_free_value(v); }
};
using Value = std::unique_ptr<TypedValue, FreeValue>;

// No arena is passed, so the record comes from the default allocator and Value releases it with
// zc2_free_value.
Value read(const ZCColumnShape& c, const char* cell, bool present = true) {
    return Value(read_value(c, hex(cell), present));
}

// Copies n bytes from the payload; n must not exceed what was allocated, here the length plus the
// zero byte.
std::vector<uint8_t> payload_bytes(const TypedValue& v, size_t n) {
    const auto* p = static_cast<const uint8_t*>(v.payload.bytes);
    return {p, p + n};
}

TEST(ReadValue, AbsentGivesTypeZero) {
    // Although the cell holds a value, absence leaves type, length, flags and payload all zero.
    Value v = read(col(VALUE_INT32), "00 00 00 07", false);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, VALUE_NULL);
    EXPECT_EQ(v->length, 0);
    EXPECT_EQ(v->flags, 0);
    EXPECT_EQ(v->payload.bytes, nullptr);
}

TEST(ReadValue, NumbersCarryTheirValueAndWidth) {
    struct Case {
        ZCColumnShape col;
        const char* cell;
        int type, length;
        int64_t integer;
        double real;
    } cases[] = {
        {col(VALUE_BOOL), "01", VALUE_BOOL, 1, 1, 0},
        {col(VALUE_INT16, 0, true), "ff fe 00 ff", VALUE_INT16, 2, -2, 0},
        {col(VALUE_INT32), "00 00 00 05", VALUE_INT32, 4, 5, 0},
        {col(VALUE_FLOAT), "3f c0 00 00", VALUE_FLOAT, 4, 0, 1.5},
        {col(VALUE_DATETIME), "40 f5 18 00 00 00 00 00", VALUE_DATETIME, 8, 0, 86400.0},
        {col(VALUE_VARIANT), "06 3f c0 00 00", VALUE_FLOAT, 4, 0, 1.5},
        {col(VALUE_VARIANT), "03 ff fe", VALUE_INT16, 2, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        Value v = read(c.col, c.cell);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->type, c.type);
        // length is the width of the value alone: the masked int16 reports 2, and a variant
        // reports its tag's width, not counting the tag byte.
        EXPECT_EQ(v->length, c.length);
        // Only type codes up to VALUE_INT64 are integers; float, double and datetime payloads are
        // compared as reals.
        if (c.type <= VALUE_INT64) EXPECT_EQ(v->payload.integer, c.integer);
        else EXPECT_EQ(v->payload.real, c.real);
    }
}

// A fixed string keeps its declared length of 5, a binary's first byte also becomes its subtype, a
// variant's tag byte is dropped, and an empty binary still gets a one-byte buffer holding the
// zero.
TEST(ReadValue, BytesAreCopiedWithAZeroAfterThem) {
    struct Case {
        ZCColumnShape col;
        const char* cell;
        int type, length, subtype;
        const char* payload;  // length bytes plus the zero byte
    } cases[] = {
        {col(VALUE_STRING, 5), "61 62 00 00 00 00", VALUE_STRING, 5, 0, "61 62 00 00 00 00"},  // full declared length
        {col(VALUE_STRING), "61 62 63", VALUE_STRING, 3, 0, "61 62 63 00"},
        {col(VALUE_BINARY), "07 08", VALUE_BINARY, 2, 7, "07 08 00"},
        {col(VALUE_BINARY, 3), "09 00 01", VALUE_BINARY, 3, 9, "09 00 01 00"},
        {col(VALUE_VARIANT), "0a 07 08", VALUE_BINARY, 2, 7, "07 08 00"},
        {col(VALUE_VARIANT), "09 68 69", VALUE_STRING, 2, 0, "68 69 00"},
        {col(VALUE_BINARY), "", VALUE_BINARY, 0, 0, "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        Value v = read(c.col, c.cell);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->length, c.length);
        EXPECT_EQ(v->subtype, c.subtype);
        ASSERT_NE(v->payload.bytes, nullptr);
        EXPECT_EQ(to_hex(payload_bytes(*v, c.length + 1)), c.payload);
    }
}

// Codes with no payload of their own must not hand out a length that a
// writer could take for an element count behind a null pointer.
TEST(ReadValue, TagsWithoutPayloadComeBackEmpty) {
    // Tags 0c, 0d, 00 and an unknown ee must all come back with their tag as type, length 0 and a
    // null payload.
    for (const char* cell : {"0c 01 02", "0d 01", "00 01", "ee 01"}) {
        Value v = read(col(VALUE_VARIANT), cell);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->type, hex(cell)[0]);
        EXPECT_EQ(v->length, 0);
        EXPECT_EQ(v->payload.bytes, nullptr);
    }
}

// A table's scratch arena plugs in through ZCValueAlloc.
class CountingArena : public ZCValueAlloc {
public:
    // fail_at is the index of the call that returns null, -1 meaning none; blocks are rounded up
    // to whole uint64_t units, so each is 8-byte aligned, and the vector frees them all when the
    // arena is destroyed.
    explicit CountingArena(int fail_at = -1) : fail_at_(fail_at) {}
    void* alloc(size_t n) override {
        if (calls_++ == fail_at_) return nullptr;
        blocks_.emplace_back(new uint64_t[(n + 7) / 8]);
        return blocks_.back().get();
    }
    int calls() const { return calls_; }

private:
    int fail_at_;
    int calls_ = 0;
    std::vector<std::unique_ptr<uint64_t[]>> blocks_;
};

TEST(ReadValue, ArenaMemoryIsUsedForRecordAndBytes) {
    CountingArena arena;
    TypedValue* v = read_value(col(VALUE_STRING), hex("61 62"), true, &arena);
    ASSERT_NE(v, nullptr);
    // One call allocates the record and a second its string bytes.
    EXPECT_EQ(arena.calls(), 2);
    EXPECT_STREQ(static_cast<const char*>(v->payload.bytes), "ab");
    EXPECT_EQ(v->flags, 0);  // the caller marks arena records
    v->flags |= VALUE_FLAG_ARENA;
    // With the arena flag set the free must leave both the record and its bytes to the arena,
    // which releases them itself.
    zc2_free_value(v);  // must leave arena memory alone (ASan would report a bad free)
}

TEST(ReadValue, MemoryExhaustionGivesNull) {
    // Failing the first call, for the record, or the second, for the bytes, must each give null
    // and not a partly filled record.
    CountingArena no_record(0);
    EXPECT_EQ(read_value(col(VALUE_INT32), hex("00 00 00 01"), true, &no_record), nullptr);
    CountingArena no_bytes(1);
    EXPECT_EQ(read_value(col(VALUE_BINARY), hex("01 02"), true, &no_bytes), nullptr);
}

TEST(FreeValue, ReleasesOnlyWhatTheRecordOwns) {
    // Null must be ignored.
    zc2_free_value(nullptr);

    TypedValue arena_record = {};  // not a heap block: freeing it would be caught
    arena_record.type = VALUE_STRING;
    arena_record.flags = VALUE_FLAG_ARENA;
    // The payload points at the record itself on the stack, so any release of either pointer would
    // be caught.
    arena_record.payload.bytes = &arena_record;
    zc2_free_value(&arena_record);

    // Number payloads are not pointers, whatever their bits.
    auto* number = static_cast<TypedValue*>(std::calloc(1, sizeof(TypedValue)));
    number->type = VALUE_DATETIME;
    number->payload.real = 86400.0;
    // A datetime payload is a real; the bits of 86400.0 must not be released as if they were a
    // pointer.
    zc2_free_value(number);

    // A heap string: record and bytes released (the leak checker watches).
    auto* text = static_cast<TypedValue*>(std::calloc(1, sizeof(TypedValue)));
    text->type = VALUE_STRING;
    text->length = 3;
    // Both the record and its bytes come from the C heap, and the test expects both to be
    // released.
    text->payload.bytes = strdup("abc");
    zc2_free_value(text);

    auto* empty_map = static_cast<TypedValue*>(std::calloc(1, sizeof(TypedValue)));
    empty_map->type = VALUE_MAP;
    // A map with no payload and zero length must be released without its payload being touched.
    zc2_free_value(empty_map);
}

}  // namespace
