// Storing integers and floating values into cells of every column type.
#include <gtest/gtest.h>

#include <cmath>

#include "hex_bytes.h"
#include "table/zc_value_read.h"
#include "table/zc_value_store.h"

using namespace zc;

namespace {

// Wraps make_column_shape so table rows can name only the type, with length 0 and no mask unless
// given.
ZCColumnShape col(int type, int length = 0, bool mask = false) { return make_column_shape(type, length, mask); }

constexpr auto Stored = StoreOutcome::Stored;
constexpr auto Unchanged = StoreOutcome::Unchanged;

// One store_int case: the column, the value with the kind passed as its source type, the mask
// argument, the cell as hex before the call, the hex expected after it, and the outcome expected.
struct IntCase {
    ZCColumnShape col;
    int64_t v;
    int kind;
    int64_t mask;
    const char* before;
    const char* after;
    StoreOutcome outcome;
};

// Rows read as worked examples. A bool column keeps only bit 0, so 3 stores 01 and 2 stores 00.
// Fixed integers are big-endian and keep the low bytes: 0x1234567890 into INT32 leaves 34 56 78
// 90. A masked INT16 cell is value then mask, so mask 0xFF appears as 00 ff. A fixed STRING of
// length 3 is 4 bytes, text then zeros. An unbounded BINARY takes its width from the kind (INT64
// gives 8 bytes, INT32 and BOOL give 4), a fixed BINARY of width 3 is refused, and a VARIANT
// writes a tag byte before the payload.
const IntCase kInts[] = {
    {col(VALUE_BOOL), 3, VALUE_INT64, -1, "00", "01", Stored},
    {col(VALUE_BOOL), 2, VALUE_INT64, -1, "01", "00", Stored},
    {col(VALUE_INT8), -1, VALUE_INT8, -1, "00", "ff", Stored},
    {col(VALUE_INT16), -2, VALUE_INT16, -1, "00 00", "ff fe", Stored},
    {col(VALUE_INT16, 0, true), 5, VALUE_INT16, 0xFF, "00 00 00 00", "00 05 00 ff", Stored},
    {col(VALUE_INT32, 0, true), 7, VALUE_INT32, -1, "00 00 00 00 00 00 00 00", "00 00 00 07 ff ff ff ff", Stored},
    {col(VALUE_INT32), 0x1234567890LL, VALUE_INT64, -1, "00 00 00 00", "34 56 78 90", Stored},
    {col(VALUE_INT64), -2, VALUE_INT8, -1, "", "ff ff ff ff ff ff ff fe", Stored},
    {col(VALUE_FLOAT), 3, VALUE_INT32, -1, "", "40 40 00 00", Stored},
    {col(VALUE_DOUBLE), -1, VALUE_INT32, -1, "", "bf f0 00 00 00 00 00 00", Stored},
    {col(VALUE_DATETIME), 86400, VALUE_INT64, -1, "", "40 f5 18 00 00 00 00 00", Stored},
    {col(VALUE_STRING, 3), 12345, VALUE_INT32, -1, "ff ff ff ff", "31 32 33 00", Stored},
    {col(VALUE_STRING, 6), -42, VALUE_INT32, -1, "ff ff ff ff ff ff ff", "2d 34 32 00 00 00 00", Stored},
    {col(VALUE_STRING), 123456, VALUE_INT32, -1, "ff", "31 32 33 34 35 36", Stored},
    {col(VALUE_BINARY, 2), 0x1234, VALUE_INT32, -1, "00 00", "12 34", Stored},
    {col(VALUE_BINARY, 8), -2, VALUE_INT8, -1, "", "ff ff ff ff ff ff ff fe", Stored},
    {col(VALUE_BINARY, 3), 1, VALUE_INT32, -1, "aa bb cc", "aa bb cc", Unchanged},
    {col(VALUE_BINARY), 1, VALUE_INT64, -1, "", "00 00 00 00 00 00 00 01", Stored},
    {col(VALUE_BINARY), 0x123456789LL, VALUE_INT32, -1, "", "23 45 67 89", Stored},
    {col(VALUE_BINARY), 3, VALUE_BOOL, -1, "", "00 00 00 03", Stored},
    {col(VALUE_VARIANT), 3, VALUE_BOOL, -1, "", "01 01", Stored},
    {col(VALUE_VARIANT), -2, VALUE_INT16, -1, "", "03 ff fe", Stored},
    {col(VALUE_VARIANT), 1, VALUE_INT64, -1, "", "05 00 00 00 00 00 00 00 01", Stored},
    {col(VALUE_NULL), 1, VALUE_INT32, -1, "aa", "aa", Unchanged},
};

// Each row starts from its own parsed cell, so an empty "before" shows that store_int sizes the
// cell itself, as the INT64 row growing from nothing to 8 bytes proves.
TEST(StoreInt, EveryTargetType) {
    for (const IntCase& c : kInts) {
        // All rows share one test, so the trace names the row that failed.
        SCOPED_TRACE(testing::Message() << "type " << int(c.col.type) << " length " << c.col.length << " v " << c.v);
        std::vector<uint8_t> cell = hex(c.before);
        EXPECT_EQ(store_int(c.col, cell, c.v, c.kind, c.mask), c.outcome);
        EXPECT_EQ(to_hex(cell), c.after);
    }
}

// Checks that the stored bytes of -2 read back as -2 through the integer, double and text readers,
// not only as the right hex.
TEST(StoreInt, MinusTwoIntoInt16ReadsBack) {
    const ZCColumnShape c = col(VALUE_INT16);
    std::vector<uint8_t> cell(2);
    ASSERT_EQ(store_int(c, cell, -2, VALUE_INT16, -1), Stored);
    EXPECT_EQ(to_hex(cell), "ff fe");
    EXPECT_EQ(read_int(c, cell), -2);
    EXPECT_EQ(read_double(c, cell), -2.0);
    EXPECT_EQ(*read_text(c, cell, true), "-2");
}

// One store_floating case, laid out like the integer rows but without a mask argument.
struct FloatCase {
    ZCColumnShape col;
    double x;
    int kind;
    const char* before;
    const char* after;
    StoreOutcome outcome;
};

// Conversion to integers truncates toward zero (3.7 gives 3, -3.7 gives ff ff ff fd, -9.5 gives
// -9), and out-of-range or NaN input saturates to the most negative INT32 or INT64. INT16 and BOOL
// match a pass through INT32 first: 3.0e10 becomes 0x80000000, whose low 16 bits are 00 00 and
// whose bit 0 is clear, and 70000 keeps its low 16 bits 0x1170. Fixed BINARY picks the form from
// its width, not the kind: widths 1 and 2 take a truncated integer, 4 a float, 8 a double.
const FloatCase kFloats[] = {
    {col(VALUE_INT32), 3.7, VALUE_DOUBLE, "", "00 00 00 03", Stored},
    {col(VALUE_INT32), -3.7, VALUE_DOUBLE, "", "ff ff ff fd", Stored},
    {col(VALUE_INT32), 3.0e10, VALUE_DOUBLE, "", "80 00 00 00", Stored},
    {col(VALUE_INT32), -3.0e10, VALUE_DOUBLE, "", "80 00 00 00", Stored},
    {col(VALUE_INT32), NAN, VALUE_DOUBLE, "", "80 00 00 00", Stored},
    {col(VALUE_INT32), 2147483647.0, VALUE_DOUBLE, "", "7f ff ff ff", Stored},
    {col(VALUE_INT32), 2147483648.0, VALUE_DOUBLE, "", "80 00 00 00", Stored},
    {col(VALUE_INT16), 3.0e10, VALUE_DOUBLE, "", "00 00", Stored},
    {col(VALUE_INT16), 70000.0, VALUE_DOUBLE, "", "11 70", Stored},
    {col(VALUE_INT8), -1.9, VALUE_FLOAT, "", "ff", Stored},
    {col(VALUE_INT64), 1e300, VALUE_DOUBLE, "", "80 00 00 00 00 00 00 00", Stored},
    {col(VALUE_INT64), -9.5, VALUE_DOUBLE, "", "ff ff ff ff ff ff ff f7", Stored},
    {col(VALUE_INT64), 3.0e10, VALUE_DOUBLE, "", "00 00 00 06 fc 23 ac 00", Stored},
    {col(VALUE_INT64), 9223372036854775808.0, VALUE_DOUBLE, "", "80 00 00 00 00 00 00 00", Stored},
    {col(VALUE_BOOL), 3.0, VALUE_DOUBLE, "", "01", Stored},
    {col(VALUE_BOOL), 3.0e10, VALUE_DOUBLE, "01", "00", Stored},
    {col(VALUE_INT16, 0, true), 7.0, VALUE_DOUBLE, "00 00 12 34", "00 07 12 34", Stored},  // mask kept
    {col(VALUE_FLOAT), 1.5, VALUE_DOUBLE, "", "3f c0 00 00", Stored},
    {col(VALUE_DOUBLE), 0.1, VALUE_DOUBLE, "", "3f b9 99 99 99 99 99 9a", Stored},
    {col(VALUE_DATETIME), 86400.0, VALUE_DATETIME, "", "40 f5 18 00 00 00 00 00", Stored},
    {col(VALUE_STRING, 4), 3.25, VALUE_DOUBLE, "ff ff ff ff ff", "33 2e 32 35 00", Stored},
    {col(VALUE_STRING, 2), 3.25, VALUE_DOUBLE, "ff ff ff", "33 2e 00", Stored},
    {col(VALUE_STRING), 0.1, VALUE_DOUBLE, "", "30 2e 31", Stored},
    // a float is widened before "%.16g": its binary error shows
    {col(VALUE_STRING), static_cast<double>(0.1f), VALUE_FLOAT, "",
     "30 2e 31 30 30 30 30 30 30 30 31 34 39 30 31 31 36 31", Stored},
    {col(VALUE_BINARY, 1), 3.7, VALUE_DOUBLE, "", "03", Stored},
    {col(VALUE_BINARY, 2), -3.7, VALUE_DOUBLE, "", "ff fd", Stored},
    {col(VALUE_BINARY, 4), 1.0, VALUE_DOUBLE, "", "3f 80 00 00", Stored},
    {col(VALUE_BINARY, 8), 1.0, VALUE_FLOAT, "", "3f f0 00 00 00 00 00 00", Stored},
    {col(VALUE_BINARY, 3), 1.0, VALUE_DOUBLE, "aa bb cc", "aa bb cc", Unchanged},
    {col(VALUE_BINARY), 1.0, VALUE_FLOAT, "", "3f 80 00 00", Stored},
    {col(VALUE_BINARY), 1.0, VALUE_DOUBLE, "", "3f f0 00 00 00 00 00 00", Stored},
    {col(VALUE_BINARY), 1.0, VALUE_DATETIME, "", "3f f0 00 00 00 00 00 00", Stored},
    {col(VALUE_VARIANT), 1.5, VALUE_FLOAT, "", "06 3f c0 00 00", Stored},
    {col(VALUE_VARIANT), 1.5, VALUE_DOUBLE, "", "07 3f f8 00 00 00 00 00 00", Stored},
    {col(VALUE_VARIANT), 86400.0, VALUE_DATETIME, "", "07 40 f5 18 00 00 00 00 00", Stored},
    {col(VALUE_NULL), 1.0, VALUE_DOUBLE, "", "", Unchanged},
};

TEST(StoreFloating, EveryTargetType) {
    for (const FloatCase& c : kFloats) {
        // The kind joins the trace because several rows share column and value and differ only in
        // kind.
        SCOPED_TRACE(testing::Message() << "type " << int(c.col.type) << " length " << c.col.length << " x " << c.x
                                        << " kind " << c.kind);
        std::vector<uint8_t> cell = hex(c.before);
        EXPECT_EQ(store_floating(c.col, cell, c.x, c.kind), c.outcome);
        EXPECT_EQ(to_hex(cell), c.after);
    }
}

// The saturated bytes 80 00 00 00 must read back as INT32_MIN; the store's outcome is already
// covered by the table.
TEST(StoreFloating, SaturatedInt32ReadsBackAsMostNegative) {
    const ZCColumnShape c = col(VALUE_INT32);
    std::vector<uint8_t> cell(4);
    store_floating(c, cell, 3.0e10, VALUE_DOUBLE);
    EXPECT_EQ(read_int(c, cell), -2147483648LL);
}

// A DATETIME stored into a variant takes the same 07 tag as a double, so reading it back reports
// VALUE_DOUBLE and the number is unchanged.
TEST(StoreFloating, DatetimeInVariantTakesTheDoubleTag) {
    const ZCColumnShape c = col(VALUE_VARIANT);
    std::vector<uint8_t> cell;
    store_floating(c, cell, 86400.0, VALUE_DATETIME);
    EXPECT_EQ(value_type(c, cell, true), VALUE_DOUBLE);
    EXPECT_EQ(read_double(c, cell), 86400.0);
}

}  // namespace
