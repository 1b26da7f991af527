// Values through the table's binders and accessors: every binder into
// every kind of column, read back as stored bytes, integer, double, text
// and type.
#include <gtest/gtest.h>

#include <functional>

#include "tables_fixture.h"

namespace {

using Binder = std::function<void(ZCBaseObject*)>;

// Builds a binder for column 0 that calls the kind's own bind function; VALUE_INT64 and any other
// kind go to zc2_bind_int with the full 64-bit value, and `mask`, -1 unless given, reaches every
// binder but the bool one.
Binder int_of(int kind, int64_t v, int64_t mask = -1) {
    return [=](ZCBaseObject* t) {
        switch (kind) {
        case VALUE_BOOL: zc2_bind_bool(t, 0, static_cast<int>(v)); break;
        case VALUE_INT8: zc2_bind_int8(t, 0, static_cast<int>(v), mask); break;
        case VALUE_INT16: zc2_bind_int16(t, 0, static_cast<int>(v), mask); break;
        case VALUE_INT32: zc2_bind_int32(t, 0, static_cast<int>(v), mask); break;
        default: zc2_bind_int(t, 0, v, mask); break;
        }
    };
}
Binder float_of(float x) { return [=](ZCBaseObject* t) { zc2_bind_float(t, 0, x); }; }
Binder double_of(double x) { return [=](ZCBaseObject* t) { zc2_bind_double(t, 0, x); }; }
Binder text_of(const char* s) { return [=](ZCBaseObject* t) { zc2_bind_string(t, 0, s); }; }
// The text is converted with hex() each time the binder runs, not when it is built.
Binder bytes_of(const char* h) {
    return [=](ZCBaseObject* t) {
        const Bytes b = hex(h);
        zc2_bind_binary(t, 0, b.data(), static_cast<int>(b.size()));
    };
}
// Only the type and the real payload are set; every other field of the record is zero.
Binder value_of(uint8_t type, double real) {
    return [=](ZCBaseObject* t) {
        TypedValue v{};
        v.type = type;
        v.payload.real = real;
        zc2_bind_value(t, 0, &v);
    };
}

// One row of the table below: a column of `type` and declared `length` (0 for variable), one bind
// into it, and what each accessor must then return.
struct Case {
    const char* name;
    int type, length;
    Binder bind;
    // Spaced lowercase hex as to_hex prints it, such as ff fe for an int16 of -2.
    const char* stored;  // zc2_column_binary over zc2_column_bytes; nullptr: absent
    int64_t as_int;
    double as_double;
    const char* as_text;  // nullptr: no text
    // What zc2_value_type reports, which can differ from the column type: a variant holding a
    // float reports VALUE_FLOAT.
    int value_type;
};

// Worked rows: int16 -2 is stored two's complement big-endian as ff fe; bool 3 keeps bit 0 as 01;
// 3.7 truncates to 3; 3e10, past the int32 range, is expected as INT32_MIN, 80 00 00 00; text
// 12abc reads its leading digits as 12 and abc reads as 0; text 0x1F goes into binary as the byte
// 1f and reads back as the text 0x1F.
const Case kCases[] = {
    {"int -2 into int16", VALUE_INT16, 0, int_of(VALUE_INT32, -2), "ff fe", -2, -2.0, "-2", VALUE_INT16},
    {"bool keeps bit 0", VALUE_BOOL, 0, int_of(VALUE_BOOL, 3), "01", 1, 1.0, "1", VALUE_BOOL},
    {"int into float", VALUE_FLOAT, 0, int_of(VALUE_INT64, 3), "40 40 00 00", 3, 3.0, "3", VALUE_FLOAT},
    {"3.7 truncates into int32", VALUE_INT32, 0, double_of(3.7), "00 00 00 03", 3, 3.0, "3", VALUE_INT32},
    {"3e10 saturates int32", VALUE_INT32, 0, double_of(3.0e10), "80 00 00 00", INT32_MIN, -2147483648.0,
     "-2147483648", VALUE_INT32},
    {"1e300 saturates int64", VALUE_INT64, 0, double_of(1e300), "80 00 00 00 00 00 00 00", INT64_MIN,
     -9223372036854775808.0, "-9223372036854775808", VALUE_INT64},
    {"text 0x1F into int32", VALUE_INT32, 0, text_of("0x1F"), "00 00 00 1f", 31, 31.0, "31", VALUE_INT32},
    {"text 0x1F into binary", VALUE_BINARY, 0, text_of("0x1F"), "1f", 31, 31.0, "0x1F", VALUE_BINARY},
    {"text 0x1F into variant", VALUE_VARIANT, 0, text_of("0x1F"), "1f", 31, 31.0, "0x1F", VALUE_BINARY},
    {"text 12abc into int32", VALUE_INT32, 0, text_of("12abc"), "00 00 00 0c", 12, 12.0, "12", VALUE_INT32},
    {"text abc into int32", VALUE_INT32, 0, text_of("abc"), "00 00 00 00", 0, 0.0, "0", VALUE_INT32},
    {"text 0x10 into double", VALUE_DOUBLE, 0, text_of("0x10"), "40 30 00 00 00 00 00 00", 16, 16.0, "16",
     VALUE_DOUBLE},
    {"binary 4 bytes read as float", VALUE_BINARY, 0, bytes_of("3f 80 00 00"), "3f 80 00 00", 1065353216, 1.0,
     "0x3F80", VALUE_BINARY},
    {"binary text stops at zero", VALUE_BINARY, 0, bytes_of("01 00 02"), "01 00 02", 0, 0.0, "0x01",
     VALUE_BINARY},
    {"float 0.1 as %.8g", VALUE_FLOAT, 0, float_of(0.1f), "3d cc cc cd", 0, static_cast<double>(0.1f), "0.1",
     VALUE_FLOAT},
    {"double 0.1 as %.16g", VALUE_DOUBLE, 0, double_of(0.1), "3f b9 99 99 99 99 99 9a", 0, 0.1, "0.1",
     VALUE_DOUBLE},
    {"double 1/3", VALUE_DOUBLE, 0, double_of(1.0 / 3), "3f d5 55 55 55 55 55 55", 0, 1.0 / 3,
     "0.3333333333333333", VALUE_DOUBLE},
    {"float 1.5 into variant", VALUE_VARIANT, 0, float_of(1.5f), "3f c0 00 00", 1, 1.5, "1.5", VALUE_FLOAT},
    {"datetime into variant takes tag 7", VALUE_VARIANT, 0, value_of(VALUE_DATETIME, 86400.0),
     "40 f5 18 00 00 00 00 00", 86400, 86400.0, "86400", VALUE_DOUBLE},
    {"int into fixed binary of 3: nothing", VALUE_BINARY, 3, int_of(VALUE_INT32, 7), nullptr, 0, 0.0, nullptr,
     VALUE_NULL},
    {"int into fixed binary of 2", VALUE_BINARY, 2, int_of(VALUE_INT32, 0x1234), "12 34", 0x1234, 4660.0,
     "0x1234", VALUE_BINARY},
    {"text cut to a fixed string", VALUE_STRING, 2, text_of("12345"), "31 32", 12, 12.0, "12", VALUE_STRING},
    {"int into a variable string", VALUE_STRING, 0, int_of(VALUE_INT64, -42), "2d 34 32", -42, -42.0, "-42",
     VALUE_STRING},
    {"double into a variable string", VALUE_STRING, 0, double_of(0.25), "30 2e 32 35", 0, 0.25, "0.25",
     VALUE_STRING},
    {"bytes of the width into int32", VALUE_INT32, 0, bytes_of("00 00 01 00"), "00 00 01 00", 256, 256.0, "256",
     VALUE_INT32},
    {"bytes of another width: present, unchanged", VALUE_INT32, 0, bytes_of("01 02 03"), "00 00 00 00", 0, 0.0,
     "0", VALUE_INT32},
    {"int into a null column: nothing", VALUE_NULL, 0, int_of(VALUE_INT32, 5), nullptr, 0, 0.0, nullptr,
     VALUE_NULL},
    {"bytes into a null column", VALUE_NULL, 0, bytes_of("aa bb"), "aa bb", 0, 0.0, "", VALUE_NULL},
    {"array value stores nothing", VALUE_INT32, 0, value_of(VALUE_ARRAY, 0), nullptr, 0, 0.0, nullptr,
     VALUE_NULL},
};

class CellConversion : public ::testing::TestWithParam<Case> {};

TEST_P(CellConversion, BindsAndReadsBack) {
    const Case& c = GetParam();
    TablePtr t(zc2_new_table("T"));
    // Both setup calls return 0 on success; a failure stops this case before binding.
    ASSERT_EQ(zc2_add_column(t.get(), "C", c.type, c.length, 0, nullptr, nullptr), 0);
    ASSERT_EQ(zc2_append_row(t.get()), 0);
    c.bind(t.get());
    // Present means not null; a row expecting no stored bytes, such as an int into a fixed binary
    // of 3 or an array value, must leave the cell null.
    const bool present = zc2_column_null(t.get(), 0) == 0;
    EXPECT_EQ(present, c.stored != nullptr);
    if (c.stored) {
        // Reads exactly zc2_column_bytes bytes, so zero bytes inside binary cells are compared
        // too.
        const auto* p = static_cast<const uint8_t*>(zc2_column_binary(t.get(), 0));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(to_hex(Bytes(p, p + zc2_column_bytes(t.get(), 0))), c.stored);
    }
    // For binary cells the integer reads the stored bytes big-endian, so 3f 80 00 00 gives
    // 1065353216, while the double reads them as a float, 1.0.
    EXPECT_EQ(zc2_column_int(t.get(), 0), c.as_int);
    EXPECT_DOUBLE_EQ(zc2_column_double(t.get(), 0), c.as_double);
    // Binary text is 0x plus uppercase hex up to the first zero byte: 3f 80 00 00 gives 0x3F80 and
    // 01 00 02 gives 0x01; fixed binary and fixed string cells hold exactly their length, so
    // 0x1234 becomes 12 34 and 12345 becomes 12.
    const char* text = zc2_column_string(t.get(), 0);
    if (c.as_text) {
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.as_text);
    } else {
        EXPECT_EQ(text, nullptr);
    }
    // The value type of a null column counts as 0 even with bytes in it.
    EXPECT_EQ(zc2_value_type(t.get(), 0), c.value_type);
}

// Test names allow only letters, digits and underscores, so each other character becomes _: int -2
// into int16 is named int__2_into_int16.
INSTANTIATE_TEST_SUITE_P(Table, CellConversion, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A value read from a cell comes back as a record flagged VALUE_FLAG_ARENA that stays readable
// after zc2_free_value; binding nullptr makes the cell null.
TEST(CellValue, RecordLivesInScratchAndIsNotFreedByTheCaller) {
    TablePtr t(zc2_new_table("T"));
    zc2_add_column(t.get(), "V", VALUE_VARIANT, 0, 0, nullptr, nullptr);
    zc2_add_column(t.get(), "B", VALUE_BINARY, 0, 0, nullptr, nullptr);
    zc2_add_column(t.get(), "S", VALUE_STRING, 6, 0, nullptr, nullptr);
    zc2_append_row(t.get());
    zc2_bind_float(t.get(), 0, 1.5f);
    zc2_bind_binary(t.get(), 1, "\x07\x08", 2);
    zc2_bind_string(t.get(), 2, "ab");
    TypedValue* v = zc2_column_value(t.get(), 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, VALUE_FLOAT);
    EXPECT_EQ(v->payload.real, 1.5);
    EXPECT_TRUE(v->flags & VALUE_FLAG_ARENA);
    zc2_free_value(v);  // does nothing to an arena record
    EXPECT_EQ(v->type, VALUE_FLOAT);
    TypedValue* b = zc2_column_value(t.get(), 1);
    EXPECT_EQ(b->type, VALUE_BINARY);
    EXPECT_EQ(b->length, 2);
    EXPECT_EQ(b->subtype, 7);
    TypedValue* s = zc2_column_value(t.get(), 2);
    EXPECT_EQ(s->length, 6);  // a fixed string yields its declared length
    EXPECT_STREQ(static_cast<const char*>(s->payload.bytes), "ab");
    // Binding a null record empties the cell, so its value reads as VALUE_NULL.
    zc2_bind_value(t.get(), 1, nullptr);
    EXPECT_EQ(zc2_column_value(t.get(), 1)->type, VALUE_NULL);
}

TEST(CellValue, RebindingAStringCellEmptiesToAnEmptyText) {
    TablePtr t(zc2_new_table("T"));
    zc2_add_column(t.get(), "S", VALUE_STRING, 0, 0, nullptr, nullptr);
    zc2_append_row(t.get());
    // An empty text is stored as present, not as null, and reads back as an empty string.
    zc2_bind_string(t.get(), 0, "");
    EXPECT_EQ(zc2_column_null(t.get(), 0), 0);
    EXPECT_STREQ(static_cast<const char*>(zc2_column_binary(t.get(), 0)), "");
    EXPECT_STREQ(zc2_column_string(t.get(), 0), "");
    // A value stored back from the cell itself (it may overlap the source).
    zc2_bind_string(t.get(), 0, "abcdef");
    // The source starts two bytes into the cell's own bytes, abcdef, so the expected cdef shows
    // the bind copes with the overlap.
    zc2_bind_string(t.get(), 0, static_cast<const char*>(zc2_column_binary(t.get(), 0)) + 2);
    EXPECT_STREQ(zc2_column_string(t.get(), 0), "cdef");
}

}  // namespace
