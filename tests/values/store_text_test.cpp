// Storing text, raw bytes and TypedValue records; clearing; cell owners.
#include <gtest/gtest.h>

#include <cstring>

#include "hex_bytes.h"
#include "table/zc_value_read.h"
#include "table/zc_value_store.h"

using namespace zc;

namespace {

// Same shorthand as in the number tests: length 0 and no mask unless given.
ZCColumnShape col(int type, int length = 0, bool mask = false) { return make_column_shape(type, length, mask); }

constexpr auto Stored = StoreOutcome::Stored;
constexpr auto Cleared = StoreOutcome::Cleared;
constexpr auto Unchanged = StoreOutcome::Unchanged;

// One store_text case; text and n are passed straight to store_text.
struct TextCase {
    ZCColumnShape col;
    const char* text;  // nullptr: clear
    int64_t n;         // -1: the text's length
    const char* before;
    const char* after;
    StoreOutcome outcome;
};

// Integer columns parse a decimal or 0x/0X prefixed number and stop at the first non-digit:
// "12abc" gives 12 and "abc" gives 0, overwriting the old 5. DOUBLE accepts hex too, so "0x10" is
// 16.0. BINARY decodes "0x" text two digits per byte and otherwise copies the raw characters, as
// "xyz" shows. Fixed STRING and BINARY truncate or zero-pad to the column length, STRING keeping a
// trailing zero byte. A null text clears: fixed cells become all zeros, mask included, and
// variable cells become empty.
const TextCase kTexts[] = {
    {col(VALUE_INT32), "0x1F", -1, "", "00 00 00 1f", Stored},
    {col(VALUE_INT32), "0X10", -1, "", "00 00 00 10", Stored},
    {col(VALUE_INT32), "12abc", -1, "", "00 00 00 0c", Stored},
    {col(VALUE_INT32), "abc", -1, "00 00 00 05", "00 00 00 00", Stored},
    {col(VALUE_INT32), "-7", -1, "", "ff ff ff f9", Stored},
    {col(VALUE_INT32), "123", 2, "", "00 00 00 0c", Stored},  // only n bytes count
    {col(VALUE_INT64), "0xFFFFFFFFFFFFFFFF", -1, "", "ff ff ff ff ff ff ff ff", Stored},
    {col(VALUE_INT64), "99999999999999999999", -1, "", "7f ff ff ff ff ff ff ff", Stored},  // %lld saturates
    {col(VALUE_BOOL), "3", -1, "", "01", Stored},
    {col(VALUE_INT16, 0, true), "5", -1, "00 00 ab cd", "00 05 ab cd", Stored},  // no mask written
    {col(VALUE_DOUBLE), "2.5", -1, "", "40 04 00 00 00 00 00 00", Stored},
    {col(VALUE_DOUBLE), "0x10", -1, "", "40 30 00 00 00 00 00 00", Stored},
    {col(VALUE_DOUBLE), "abc", -1, "", "00 00 00 00 00 00 00 00", Stored},
    {col(VALUE_FLOAT), "1.5", -1, "", "3f c0 00 00", Stored},
    {col(VALUE_DATETIME), "86400", -1, "", "40 f5 18 00 00 00 00 00", Stored},
    {col(VALUE_STRING, 3), "abcdef", -1, "ff ff ff ff", "61 62 63 00", Stored},
    {col(VALUE_STRING, 5), "ab", -1, "ff ff ff ff ff ff", "61 62 00 00 00 00", Stored},
    {col(VALUE_STRING), "abc", -1, "ff", "61 62 63", Stored},
    {col(VALUE_STRING), "abc", 2, "", "61 62", Stored},
    {col(VALUE_STRING), "", -1, "61", "", Stored},
    {col(VALUE_BINARY), "0x1F", -1, "", "1f", Stored},
    {col(VALUE_BINARY), "0Xa1B2", -1, "", "a1 b2", Stored},
    {col(VALUE_BINARY), "0x1f2", -1, "", "1f", Stored},  // odd last digit ignored
    {col(VALUE_BINARY), "0xzz", -1, "", "00", Stored},   // non-hex digits count as 0
    {col(VALUE_BINARY), "0x", -1, "01", "", Stored},
    {col(VALUE_BINARY), "xyz", -1, "", "78 79 7a", Stored},
    {col(VALUE_BINARY, 4), "0xAABB", -1, "11 22 33 44", "aa bb 00 00", Stored},  // rest zeroed
    {col(VALUE_BINARY, 2), "0xAABBCC", -1, "", "aa bb", Stored},
    {col(VALUE_BINARY, 4), "ab", -1, "11 22 33 44", "61 62 00 00", Stored},
    {col(VALUE_VARIANT), "0x1F", -1, "", "0a 1f", Stored},
    {col(VALUE_VARIANT), "hello", -1, "", "09 68 65 6c 6c 6f", Stored},
    {col(VALUE_NULL), "x", -1, "aa", "aa", Unchanged},
    {col(VALUE_INT32), nullptr, -1, "00 00 00 05", "00 00 00 00", Cleared},
    {col(VALUE_INT16, 0, true), nullptr, -1, "00 05 ab cd", "00 00 00 00", Cleared},
    {col(VALUE_STRING, 2), nullptr, -1, "61 62 00", "00 00 00", Cleared},
    {col(VALUE_STRING), nullptr, -1, "61 62 63", "", Cleared},
    {col(VALUE_VARIANT), nullptr, -1, "09 61", "", Cleared},
};

TEST(StoreText, EveryTargetType) {
    for (const TextCase& c : kTexts) {
        // A null text is shown as "(null)" because inserting a null char pointer into a stream is
        // undefined.
        SCOPED_TRACE(testing::Message() << "type " << int(c.col.type) << " length " << c.col.length << " text "
                                        << (c.text ? c.text : "(null)"));
        std::vector<uint8_t> cell = hex(c.before);
        EXPECT_EQ(store_text(c.col, cell, c.text, c.n), c.outcome);
        EXPECT_EQ(to_hex(cell), c.after);
    }
}

// One store_bytes case; the hex data is parsed into bytes before the call.
struct BytesCase {
    ZCColumnShape col;
    const char* data;  // hex; nullptr: null pointer
    int64_t n;         // -1: the hex length
    const char* before;
    const char* after;
    StoreOutcome outcome;
};

// Raw bytes skip conversion: a VALUE_NULL column stores them as they are, an unbounded STRING
// keeps the embedded zero, and a VARIANT gets tag 0a in front. Fixed STRING and BINARY are
// truncated or zero-padded, a fixed STRING keeping its terminator. An integer column takes the
// bytes only when their count equals its width, and a masked INT16 takes two bytes into its value
// half and keeps the mask half.
const BytesCase kBytes[] = {
    {col(VALUE_BINARY), "01 02", -1, "ff", "01 02", Stored},
    {col(VALUE_BINARY), "", -1, "ff", "", Stored},
    {col(VALUE_VARIANT), "01 02", -1, "", "0a 01 02", Stored},
    {col(VALUE_NULL), "01 02", -1, "", "01 02", Stored},
    {col(VALUE_STRING), "61 00 62", -1, "", "61 00 62", Stored},
    {col(VALUE_STRING, 4), "61 62", -1, "ff ff ff ff ff", "61 62 00 00 00", Stored},
    {col(VALUE_STRING, 2), "61 62 63", -1, "ff ff ff", "61 62 00", Stored},
    {col(VALUE_BINARY, 2), "01 02 03", -1, "", "01 02", Stored},
    {col(VALUE_BINARY, 3), "01", -1, "ff ff ff", "01 00 00", Stored},
    {col(VALUE_INT32), "00 00 00 09", -1, "00 00 00 05", "00 00 00 09", Stored},
    // wrong width: bytes kept, but the presence bit is still set
    {col(VALUE_INT32), "00 09", -1, "00 00 00 05", "00 00 00 05", Stored},
    {col(VALUE_INT16, 0, true), "00 09", -1, "00 00 ab cd", "00 09 ab cd", Stored},
    {col(VALUE_DOUBLE), "3f f0 00 00 00 00 00 00", -1, "", "3f f0 00 00 00 00 00 00", Stored},
    {col(VALUE_BINARY), nullptr, -1, "01", "", Cleared},
    {col(VALUE_INT32), nullptr, -1, "00 00 00 05", "00 00 00 00", Cleared},
    {col(VALUE_BINARY), "01 02", -5, "aa", "aa", Unchanged},  // a negative count is refused
};

TEST(StoreBytes, EveryTargetType) {
    for (const BytesCase& c : kBytes) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.col.type) << " length " << c.col.length << " data "
                                        << (c.data ? c.data : "(null)"));
        std::vector<uint8_t> cell = hex(c.before);
        // A null data field stays an empty vector, so the pointer chosen next can be null.
        const std::vector<uint8_t> data = c.data ? hex(c.data) : std::vector<uint8_t>{};
        // An empty vector may have a null data pointer, so an empty but present source points at
        // the cell's own storage instead; that keeps the "" row a Stored empty value rather than
        // the nullptr clear case.
        const void* p = c.data ? static_cast<const void*>(data.data() ? data.data() : cell.data()) : nullptr;
        const int64_t n = c.n == -1 ? static_cast<int64_t>(data.size()) : c.n;
        EXPECT_EQ(store_bytes(c.col, cell, p, n), c.outcome);
        EXPECT_EQ(to_hex(cell), c.after);
    }
}

// A value read from a cell and stored back into the same cell.
TEST(StoreBytes, SourceInsideTheCellItself) {
    // The source lies inside the destination, so the store must read it before overwriting: the
    // binary cell shrinks to its last two bytes, and the fixed string moves "bcd" to the front and
    // zero-fills the rest of its 5 bytes.
    std::vector<uint8_t> var = hex("01 02 03");
    EXPECT_EQ(store_bytes(col(VALUE_BINARY), var, var.data() + 1, 2), Stored);
    EXPECT_EQ(to_hex(var), "02 03");
    std::vector<uint8_t> fixed = hex("61 62 63 64 00");
    EXPECT_EQ(store_text(col(VALUE_STRING, 4), fixed, reinterpret_cast<const char*>(fixed.data()) + 1, 3), Stored);
    EXPECT_EQ(to_hex(fixed), "62 63 64 00 00");
}

// Builds a zero-initialized record with an integer payload, so its length field stays zero.
TypedValue number(int type, int64_t v) {
    TypedValue tv = {};
    tv.type = static_cast<uint8_t>(type);
    tv.payload.integer = v;
    return tv;
}

// Same as number, but the payload is a double.
TypedValue floating(int type, double x) {
    TypedValue tv = {};
    tv.type = static_cast<uint8_t>(type);
    tv.payload.real = x;
    return tv;
}

// Builds a record pointing at caller memory with the given length; the cast only fits the
// payload's pointer type.
TypedValue bytes(int type, const void* p, int32_t n) {
    TypedValue tv = {};
    tv.type = static_cast<uint8_t>(type);
    tv.length = n;
    tv.payload.bytes = const_cast<void*>(p);
    return tv;
}

// Each row shows store_value routing a record by its own type: BOOL 3 becomes 01 in a variant, a
// STRING record is parsed when the column is INT32 ("42" gives 0x2a), a negative length means the
// text's own length for STRING but is refused for BINARY, ARRAY and MAP records are refused, and a
// NULL record or a null payload clears whatever value it carries.
TEST(StoreValue, EachRecordTypeTakesItsRule) {
    static const uint8_t raw[] = {0x01, 0x02};
    struct Case {
        ZCColumnShape col;
        TypedValue v;
        const char* before;
        const char* after;
        StoreOutcome outcome;
    } cases[] = {
        {col(VALUE_INT16, 0, true), number(VALUE_INT32, 7), "00 00 00 00", "00 07 ff ff", Stored},  // mask -1
        {col(VALUE_VARIANT), number(VALUE_BOOL, 3), "", "01 01", Stored},
        {col(VALUE_VARIANT), floating(VALUE_FLOAT, 1.5), "", "06 3f c0 00 00", Stored},
        {col(VALUE_VARIANT), floating(VALUE_DATETIME, 86400.0), "", "07 40 f5 18 00 00 00 00 00", Stored},
        {col(VALUE_INT32), floating(VALUE_DOUBLE, 3.7), "", "00 00 00 03", Stored},
        {col(VALUE_INT32), bytes(VALUE_STRING, "42", 2), "", "00 00 00 2a", Stored},
        {col(VALUE_STRING), bytes(VALUE_STRING, "abc", 2), "", "61 62", Stored},
        {col(VALUE_STRING), bytes(VALUE_STRING, "abc", -1), "", "61 62 63", Stored},  // no length: the text's
        {col(VALUE_VARIANT), bytes(VALUE_BINARY, raw, 2), "", "0a 01 02", Stored},
        {col(VALUE_BINARY), bytes(VALUE_VARIANT, raw, 2), "", "01 02", Stored},
        {col(VALUE_BINARY), bytes(VALUE_BINARY, raw, -1), "aa", "aa", Unchanged},
        {col(VALUE_BINARY), bytes(VALUE_ARRAY, raw, 2), "aa", "aa", Unchanged},
        {col(VALUE_BINARY), bytes(VALUE_MAP, raw, 2), "aa", "aa", Unchanged},
        {col(VALUE_INT32), number(VALUE_NULL, 5), "00 00 00 05", "00 00 00 00", Cleared},
        {col(VALUE_STRING), bytes(VALUE_STRING, nullptr, 0), "61", "", Cleared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value type " << int(c.v.type) << " into " << int(c.col.type));
        std::vector<uint8_t> cell = hex(c.before);
        EXPECT_EQ(store_value(c.col, cell, &c.v), c.outcome);
        EXPECT_EQ(to_hex(cell), c.after);
    }
    // A null record pointer clears the cell just like a NULL record.
    std::vector<uint8_t> cell = hex("00 00 00 05");
    EXPECT_EQ(store_value(col(VALUE_INT32), cell, nullptr), Cleared);
    EXPECT_EQ(to_hex(cell), "00 00 00 00");
}

// A row copied by value: every read record stores back to the same bytes.
TEST(StoreValue, RoundTripThroughRecords) {
    // Covers integer, double, string, binary, variant and a fixed string whose zero padding must
    // survive the trip.
    const struct {
        ZCColumnShape col;
        const char* cell;
    } cases[] = {
        {col(VALUE_INT16), "ff fe"},         {col(VALUE_DOUBLE), "3f b9 99 99 99 99 99 9a"},
        {col(VALUE_STRING), "61 62"},        {col(VALUE_BINARY), "00 01 02"},
        {col(VALUE_VARIANT), "06 3f c0 00 00"}, {col(VALUE_STRING, 3), "61 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        // read_value allocates a record, freed with zc2_free_value once it has been stored.
        TypedValue* v = read_value(c.col, hex(c.cell), true);
        ASSERT_NE(v, nullptr);
        // The 0xee fill makes any byte the store leaves unwritten show up in the comparison.
        std::vector<uint8_t> cell(fixed_cell_width(c.col), 0xee);
        EXPECT_EQ(store_value(c.col, cell, v), Stored);
        EXPECT_EQ(to_hex(cell), c.cell);
        zc2_free_value(v);
    }
}

// The owner of a variable cell that runs out of memory keeps the old bytes.
class FullCell final : public ZCVarCell {
public:
    // Every assign fails, which this owner uses to report running out of memory.
    bool assign(std::span<const uint8_t>, std::span<const uint8_t>) override { return false; }
};

// The destination has an empty fixed span and this owner, so no store can complete; text, integer
// and clear all report NoMemory instead of Stored or Cleared.
TEST(CellOwners, OutOfMemoryIsReportedAndNothingChanges) {
    FullCell full;
    const ZCCellOut out{{}, &full};
    EXPECT_EQ(store_text(col(VALUE_STRING), out, "abc"), StoreOutcome::NoMemory);
    EXPECT_EQ(store_int(col(VALUE_VARIANT), out, 1, VALUE_INT32, -1), StoreOutcome::NoMemory);
    EXPECT_EQ(clear_value(col(VALUE_STRING), out), StoreOutcome::NoMemory);
}

// A two-byte fixed span with no owner cannot take an INT32 or an unbounded string, so both stores
// return Unchanged and the bytes stay 1 and 2.
TEST(CellOwners, MismatchedDestinationStoresNothing) {
    uint8_t two[2] = {1, 2};
    EXPECT_EQ(store_int(col(VALUE_INT32), ZCCellOut{two, nullptr}, 5, VALUE_INT32, -1), Unchanged);
    EXPECT_EQ(store_text(col(VALUE_STRING), ZCCellOut{two, nullptr}, "x"), Unchanged);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);
}

// A fixed column written in place inside a larger row block: only its bytes change.
TEST(CellOwners, FixedColumnInsideARow) {
    // The subspan covers the 4 bytes of a STRING of length 3: "abcd" is cut to "abc" plus its zero
    // byte, and the aa and bb around it must survive.
    std::vector<uint8_t> row = hex("aa 00 00 00 00 bb");
    const ZCCellOut out{std::span<uint8_t>(row).subspan(1, 4), nullptr};
    EXPECT_EQ(store_text(col(VALUE_STRING, 3), out, "abcd"), Stored);
    EXPECT_EQ(to_hex(row), "aa 61 62 63 00 bb");
}

}  // namespace
