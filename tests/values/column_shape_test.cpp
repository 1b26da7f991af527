// Column shapes: what width a column takes in a row and whether it is variable.
#include <gtest/gtest.h>

#include <cmath>

#include "table/zc_value_types.h"

using namespace zc;

namespace {

// The first three fields are the requested type, length and mask; the rest are the expected
// recorded length and mask, whether the column is variable, and its fixed cell width.
struct ShapeCase {
    int type, length;
    bool mask;
    uint32_t recorded_length;
    bool recorded_mask, variable;
    size_t width;
};

// Number types record their natural width whatever length is asked; only masked int16 and int64
// keep the mask, doubling the width; strings up to 255 take length plus one, while longer, zero or
// negative lengths and the null and variant types are variable with width 0.
const ShapeCase kShapes[] = {
    {VALUE_BOOL, 0, true, 1, false, false, 1},      // bool never keeps a mask
    {VALUE_INT8, 7, false, 1, false, false, 1},     // natural width whatever was asked
    {VALUE_INT16, 0, true, 2, true, false, 4},      // masked: value + mask
    {VALUE_INT32, 0, false, 4, false, false, 4},
    {VALUE_INT64, 0, true, 8, true, false, 16},
    {VALUE_FLOAT, 0, true, 4, false, false, 4},
    {VALUE_DOUBLE, 3, false, 8, false, false, 8},
    {VALUE_DATETIME, 0, false, 8, false, false, 8},
    {VALUE_STRING, 10, false, 10, false, false, 11},  // plus the terminating zero
    {VALUE_STRING, 255, false, 255, false, false, 256},
    {VALUE_STRING, 300, false, 0, false, true, 0},    // too long: variable
    {VALUE_STRING, 0, false, 0, false, true, 0},
    {VALUE_BINARY, 1, true, 1, false, false, 1},
    {VALUE_BINARY, 256, false, 0, false, true, 0},
    {VALUE_BINARY, -5, false, 0, false, true, 0},
    {VALUE_NULL, 8, false, 0, false, true, 0},
    {VALUE_VARIANT, 8, true, 0, false, true, 0},
};

TEST(ColumnShape, WidthsFollowTheType) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " length " << c.length);
        // Each row builds a shape from the request and checks what it recorded, then the variable
        // test and the fixed width derived from it.
        const ZCColumnShape col = make_column_shape(c.type, c.length, c.mask);
        EXPECT_EQ(col.length, c.recorded_length);
        EXPECT_EQ(col.mask, c.recorded_mask);
        EXPECT_EQ(is_variable(col), c.variable);
        EXPECT_EQ(fixed_cell_width(col), c.width);
    }
}

TEST(ColumnShape, FloatToIntegerSaturatesOutsideTheRange) {
    // In range the value is truncated toward zero; out of range and NaN give the type's minimum,
    // so 2^31 and 3e10 give INT32_MIN, the same result as the valid input -2^31.
    EXPECT_EQ(truncate_to_int32(3.7), 3);
    EXPECT_EQ(truncate_to_int32(-3.7), -3);
    EXPECT_EQ(truncate_to_int32(2147483647.9), 2147483647);
    EXPECT_EQ(truncate_to_int32(-2147483648.0), INT32_MIN);
    EXPECT_EQ(truncate_to_int32(2147483648.0), INT32_MIN);
    EXPECT_EQ(truncate_to_int32(3.0e10), INT32_MIN);
    EXPECT_EQ(truncate_to_int32(std::nan("")), INT32_MIN);
    EXPECT_EQ(truncate_to_int64(-9.5), -9);
    EXPECT_EQ(truncate_to_int64(9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(truncate_to_int64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(truncate_to_int64(1e300), INT64_MIN);
    EXPECT_EQ(truncate_to_int64(-1e300), INT64_MIN);
    // 2^53 + 1 has no exact double, so the literal is already 9007199254740992 before the call.
    EXPECT_EQ(truncate_to_int64(9007199254740993.0), 9007199254740992LL);
}

}  // namespace
