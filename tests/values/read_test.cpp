// Reading cells as integer, double, text and type code.
#include <gtest/gtest.h>

#include "hex_bytes.h"
#include "table/zc_value_read.h"

using namespace zc;

namespace {

// Shapes for the table go through make_column_shape, so they carry the same recorded length and
// mask as real columns.
ZCColumnShape col(int type, int length = 0, bool mask = false) { return make_column_shape(type, length, mask); }

struct ReadCase {
    const char* name;
    ZCColumnShape col;
    // The cell is turned into bytes with hex() when the case runs.
    const char* cell;  // stored form, hex pairs
    bool present;
    int64_t as_int;
    double as_double;
    const char* as_text;  // nullptr: no text
    int type;
};

// Integer reads of text parse only an integer prefix, so "-2.5e1" gives -2 while the double is
// -25; values beyond int64 give INT64_MIN; a variant's first byte becomes the type, and a tag
// whose payload is too short reads as zero but keeps that type.
const ReadCase kReads[] = {
    // numbers
    {"bool bit 0", col(VALUE_BOOL), "03", true, 1, 1.0, "1", VALUE_BOOL},
    {"int8 sign", col(VALUE_INT8), "80", true, -128, -128.0, "-128", VALUE_INT8},
    {"int16 -2", col(VALUE_INT16), "ff fe", true, -2, -2.0, "-2", VALUE_INT16},
    {"int32 masked: mask ignored", col(VALUE_INT32, 0, true), "ff ff ff fe 00 00 00 ff", true, -2, -2.0, "-2",
     VALUE_INT32},
    {"int64 min", col(VALUE_INT64), "80 00 00 00 00 00 00 00", true, INT64_MIN, -9223372036854775808.0,
     "-9223372036854775808", VALUE_INT64},
    {"float 0.1 %.8g", col(VALUE_FLOAT), "3d cc cc cd", true, 0, static_cast<double>(0.1f), "0.1", VALUE_FLOAT},
    {"float -3.75 truncates", col(VALUE_FLOAT), "c0 70 00 00", true, -3, -3.75, "-3.75", VALUE_FLOAT},
    {"double 0.1 %.16g", col(VALUE_DOUBLE), "3f b9 99 99 99 99 99 9a", true, 0, 0.1, "0.1", VALUE_DOUBLE},
    {"double 1/3 sixteen digits", col(VALUE_DOUBLE), "3f d5 55 55 55 55 55 55", true, 0, 1.0 / 3,
     "0.3333333333333333", VALUE_DOUBLE},
    {"double 1e300 saturates", col(VALUE_DOUBLE), "7e 37 e4 3c 88 00 75 9c", true, INT64_MIN, 1e300, "1e+300",
     VALUE_DOUBLE},
    {"datetime", col(VALUE_DATETIME), "40 f5 18 00 00 00 00 00", true, 86400, 86400.0, "86400", VALUE_DATETIME},
    // strings
    {"fixed string parses a prefix", col(VALUE_STRING, 5), "31 32 61 62 63 00", true, 12, 12.0, "12abc",
     VALUE_STRING},
    {"fixed string padding", col(VALUE_STRING, 3), "61 00 00 00", true, 0, 0.0, "a", VALUE_STRING},
    {"hex text", col(VALUE_STRING), "30 78 31 46", true, 31, 31.0, "0x1F", VALUE_STRING},
    {"hex text upper X, all bits", col(VALUE_STRING), "30 58 66 66 66 66 66 66 66 66 66 66 66 66 66 66 66 66", true,
     -1, -1.0, "0Xffffffffffffffff", VALUE_STRING},
    {"decimal text", col(VALUE_STRING), "2d 32 2e 35 65 31", true, -2, -25.0, "-2.5e1", VALUE_STRING},
    {"unparsable text", col(VALUE_STRING), "61 62 63", true, 0, 0.0, "abc", VALUE_STRING},
    {"empty present string", col(VALUE_STRING), "", true, 0, 0.0, "", VALUE_NULL},
    // binary
    {"binary 4 bytes: single", col(VALUE_BINARY), "3f 80 00 00", true, 1065353216, 1.0, "0x3F80",
     VALUE_BINARY},
    {"binary 8 bytes: double", col(VALUE_BINARY), "3f f0 00 00 00 00 00 00", true, 0x3ff0000000000000LL, 1.0,
     "0x3FF0", VALUE_BINARY},
    {"binary 2 bytes signed", col(VALUE_BINARY), "ff fe", true, -2, -2.0, "0xFFFE", VALUE_BINARY},
    {"binary 1 byte signed", col(VALUE_BINARY), "80", true, -128, -128.0, "0x80", VALUE_BINARY},
    {"binary 3 bytes: digits stop at zero", col(VALUE_BINARY), "01 00 02", true, 0, 0.0, "0x01", VALUE_BINARY},
    {"binary leading zero", col(VALUE_BINARY, 2), "00 05", true, 5, 5.0, "0x", VALUE_BINARY},
    {"empty binary gives no text", col(VALUE_BINARY), "", true, 0, 0.0, nullptr, VALUE_NULL},
    {"type 0 column", col(VALUE_NULL), "01 02", true, 0, 0.0, "", VALUE_NULL},
    // variants: the tag is the type
    {"variant float", col(VALUE_VARIANT), "06 3f c0 00 00", true, 1, 1.5, "1.5", VALUE_FLOAT},
    {"variant double", col(VALUE_VARIANT), "07 40 f5 18 00 00 00 00 00", true, 86400, 86400.0, "86400",
     VALUE_DOUBLE},
    {"variant datetime tag", col(VALUE_VARIANT), "08 40 f5 18 00 00 00 00 00", true, 86400, 86400.0, "86400",
     VALUE_DATETIME},
    {"variant bool", col(VALUE_VARIANT), "01 01", true, 1, 1.0, "1", VALUE_BOOL},
    {"variant int16", col(VALUE_VARIANT), "03 ff fe", true, -2, -2.0, "-2", VALUE_INT16},
    {"variant binary", col(VALUE_VARIANT), "0a 1f", true, 31, 31.0, "0x1F", VALUE_BINARY},
    {"variant string", col(VALUE_VARIANT), "09 34 32", true, 42, 42.0, "42", VALUE_STRING},
    {"variant nested variant tag", col(VALUE_VARIANT), "0b 01 02", true, 0, 0.0, "", VALUE_VARIANT},
    {"variant tag 0", col(VALUE_VARIANT), "00", true, 0, 0.0, "", VALUE_NULL},
    {"variant unknown tag", col(VALUE_VARIANT), "ff 01", true, 0, 0.0, "", 255},
    {"variant too short for its tag", col(VALUE_VARIANT), "04 00 01", true, 0, 0.0, "0", VALUE_INT32},
    {"variant short double", col(VALUE_VARIANT), "07 3f", true, 0, 0.0, "0", VALUE_DOUBLE},
    {"empty variant", col(VALUE_VARIANT), "", true, 0, 0.0, "", VALUE_NULL},
    // absent: numbers read the zeroed/held bytes, text and type say absent
    {"absent int32", col(VALUE_INT32), "00 00 00 00", false, 0, 0.0, nullptr, VALUE_NULL},
    {"absent bytes not consulted", col(VALUE_INT16), "00 05", false, 5, 5.0, nullptr, VALUE_NULL},
    {"absent string", col(VALUE_STRING), "", false, 0, 0.0, nullptr, VALUE_NULL},
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadRules : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadRules, IntDoubleTextAndType) {
    const ReadCase& c = GetParam();
    const std::vector<uint8_t> cell = hex(c.cell);
    // read_int and read_double take no presence flag and read the bytes whatever it says, so the
    // absent int16 row still gives 5; only text and type report absence.
    EXPECT_EQ(read_int(c.col, cell), c.as_int);
    EXPECT_EQ(read_double(c.col, cell), c.as_double);
    const std::optional<std::string> text = read_text(c.col, cell, c.present);
    if (c.as_text) {
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.as_text);
    } else {
        // On failure the unexpected text is printed next to the message.
        EXPECT_FALSE(text.has_value()) << *text;
    }
    EXPECT_EQ(value_type(c.col, cell, c.present), c.type);
}

// gtest names may hold only letters, digits and underscores, so every other character becomes '_';
// the table's names stay distinct after this.
std::string case_name(const testing::TestParamInfo<ReadCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadRules, testing::ValuesIn(kReads), case_name);

// A fixed column's cell that the caller cut short is read within its bytes.
TEST(ReadBounds, ShortFixedSpanIsNotOverrun) {
    const std::vector<uint8_t> two = hex("00 05");
    // Two bytes given for an eight-byte column read as zero, and a ten-character string column
    // reads as empty text.
    EXPECT_EQ(read_int(col(VALUE_INT64), two), 0);
    EXPECT_EQ(read_double(col(VALUE_DOUBLE), two), 0.0);
    EXPECT_EQ(*read_text(col(VALUE_STRING, 10), two, true), "");
}

}  // namespace
