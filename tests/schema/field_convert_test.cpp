// Field conversions and text forms of class-laid-out objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "schema/zc_field_convert.h"
#include "schema_fixture.h"

using namespace schema_test;

namespace {

// Selects which setter apply() uses to write a case's input into the field.
enum class Op { kString, kInt, kDouble };

// One conversion row: a single write through the setter named by op, then the value that get_int,
// get_double and get_string must each return afterwards.
struct ConvCase {
    const char* what;
    const char* code;
    Op op;
    const char* text;  // kString
    // For kInt this value is cast to int64_t and then narrowed to int32_t before set_int, so
    // fractions are dropped.
    double number;     // kInt (truncated) and kDouble
    int32_t want_int;
    double want_double;
    const char* want_text;
};

// Worked numbers from these rows: 300 is 0x12C, and a byte keeps 0x2C = 44. 200 is 0xC8, which
// reads as -56 when signed. 70000 is 0x11170, and a short keeps 0x1170 = 4464. 16777217 is 2^24+1,
// which a float cannot hold, so it reads 16777216. For point IDs, 0x00A00064 shows its low bits
// 0x64 = 100 as text. Text "0x200001", or decimal 2097153, keeps 0x200001 & 0x1FFFFF = 1.
const ConvCase kPointCases[] = {
    {"byte keeps low 8 bits", "RT", Op::kInt, nullptr, 300, 44, 44, "44"},
    {"byte is signed", "RT", Op::kInt, nullptr, 200, -56, -56, "-56"},
    {"byte from double", "RT", Op::kDouble, nullptr, -3.7, -3, -3, "-3"},
    {"short keeps low 16 bits", "SH", Op::kInt, nullptr, 70000, 4464, 4464, "4464"},
    {"short from double", "SH", Op::kDouble, nullptr, -70000.7, -4464, -4464, "-4464"},
    {"short from text", "SH", Op::kString, "-12", 0, -12, -12, "-12"},
    {"time like int", "TM", Op::kInt, nullptr, 123, 123, 123, "123"},
    {"time hex text", "TM", Op::kString, "0xFFFFFFFF", 0, -1, -1, "-1"},
    {"time hex stops at non-digit", "TM", Op::kString, "0x1fg", 0, 31, 31, "31"},
    {"non-number text", "TM", Op::kString, "abc", 0, 0, 0, "0"},
    {"decimal text truncates", "TM", Op::kString, " \t42.9xyz", 0, 42, 42, "42"},
    {"out of range stores lowest", "TM", Op::kDouble, nullptr, 1e20, INT32_MIN, INT32_MIN, "-2147483648"},
    {"float truncates toward zero", "BV", Op::kDouble, nullptr, -2.9, -2, double(-2.9f), "-2.9000001"},
    {"float from int", "BV", Op::kInt, nullptr, 16777217, 16777216, 16777216, "16777216"},
    {"float from text", "BV", Op::kString, "0.1", 0, 0, double(0.1f), "0.1"},
    {"double thirteen digits", "VD", Op::kString, "1234567.123456789", 0, 1234567,
     1234567.123456789, "1234567.123457"},
    {"double exponent text", "VD", Op::kString, "  -12.5e1xyz", 0, -125, -125, "-125"},
    {"double hex text", "VD", Op::kString, "0x10", 0, 16, 16, "16"},
    {"double from int", "VD", Op::kInt, nullptr, -7, -7, -7, "-7"},
    {"bool bit 0 of even", "BL", Op::kInt, nullptr, 6, 0, 0, "0"},
    {"bool bit 0 of odd", "BL", Op::kInt, nullptr, 7, 1, 1, "1"},
    {"bool from double", "BL", Op::kDouble, nullptr, 3.9, 1, 1, "1"},
    {"bool from text", "BL", Op::kString, "2", 0, 0, 0, "0"},
    {"binary hex decode", "HX", Op::kString, "0a1B7", 0, 0, 0, "0A1B"},
    {"binary full width", "HX", Op::kString, "DEADBEEF99", 0, 0, 0, "DEADBEEF"},
    {"binary takes no integer", "HX", Op::kInt, nullptr, 99, 0, 0, ""},
    {"datetime reads as nothing", "DA", Op::kString, "1700000000123", 0, 0, 0, ""},
    {"char cut to width", "EU", Op::kString, "ABCDEFGHIJK", 0, 0, 0, "ABCDEFGH"},
    {"char takes no number", "EU", Op::kDouble, nullptr, 5, 0, 0, ""},
    {"point ID shows object number", "ID", Op::kInt, nullptr, 0x00A00064, 0x00A00064,
     0x00A00064, "100"},
    {"point ID from hex text", "ID", Op::kString, "0x200001", 0, 1, 1, "1"},
    {"point ID from decimal keeps 21 bits", "ID", Op::kString, "2097153", 0, 1, 1, "1"},
    {"ND shows object number", "ND", Op::kDouble, nullptr, 0x00A00064, 0x00A00064,
     0x00A00064, "100"},
    {"varchar text", "ED", Op::kString, "long text", 0, 0, 0, "long text"},
    {"varchar cut to width", "ED", Op::kString, "123456789012345678901234", 0, 0, 0,
     "12345678901234567890"},
    {"varchar takes no integer", "ED", Op::kInt, nullptr, 5, 0, 0, ""},
};

// Writes the case's input into a fresh object through exactly one setter, so each expected value
// comes from that single write. Every call in these tests passes -1 as set_int's third argument.
void apply(ZCObjectImpl& obj, const ConvCase& c) {
    switch (c.op) {
    case Op::kString:
        obj.set_string(c.code, c.text);
        break;
    case Op::kInt:
        // Going through int64_t first avoids a direct double-to-int32 cast, which is undefined for
        // values outside the int32 range.
        obj.set_int(c.code, static_cast<int32_t>(static_cast<int64_t>(c.number)), -1);
        break;
    case Op::kDouble:
        obj.set_double(c.code, c.number);
        break;
    }
}

// Reads the field back three ways. Only get_int is given a status pointer, and that status starts
// at 0. get_double is given nullptr, so no status is requested there.
void check(const ZCObjectImpl& obj, const ConvCase& c) {
    int32_t status = 0;
    EXPECT_EQ(obj.get_int(c.code, &status), c.want_int) << c.what;
    EXPECT_EQ(status, 0) << c.what << ": an area-1 field leaves the status";
    EXPECT_EQ(obj.get_double(c.code, nullptr), c.want_double) << c.what;
    char text[128];
    // An ASSERT failure here returns from check() only; the test's loop still goes on to the next
    // case.
    ASSERT_EQ(obj.get_string(c.code, text, sizeof text), 0) << c.what;
    EXPECT_STREQ(text, c.want_text) << c.what;
}

// Each row gets its own object from the same point class, so no row can see an earlier row's
// value.
TEST(SchemaFieldConversions, PointFieldsByType) {
    auto cls = point_class();
    for (const auto& c : kPointCases) {
        // A new object per row, so every case starts from the class defaults.
        ZCObjectImpl obj(cls.get());
        apply(obj, c);
        check(obj, c);
    }
}

// For a database-kind class, ID and ND keep the number in the bits above bit 20. 0x00A00000 >> 21
// = 5. Text "7" is stored as 7 << 21 = 0x00E00000. Text "-1" is stored as 0xFFE00000, which is
// -2097152 as an int32, and its text is 0xFFE00000 >> 21 = 0x7FF = 2047.
const ConvCase kDatabaseCases[] = {
    {"database ID shows database number", "ID", Op::kInt, nullptr, 0x00A00000, 0x00A00000,
     0x00A00000, "5"},
    {"database ID from text shifts", "ID", Op::kString, "7", 0, 0x00E00000, 0x00E00000, "7"},
    {"database ID of -1", "ID", Op::kString, "-1", 0, int32_t(0xFFE00000), -2097152, "2047"},
    {"ND of a database", "ND", Op::kString, "3", 0, 3 << 21, 3 << 21, "3"},
};

TEST(SchemaFieldConversions, IdRuleOfDatabases) {
    // The class is given kind kKindDatabase, which is what sets these rows apart from the
    // point-class rows for ID and ND.
    auto cls = node_class(0x30200, kKindDatabase);
    for (const auto& c : kDatabaseCases) {
        ZCObjectImpl obj(cls.get());
        apply(obj, c);
        check(obj, c);
    }
}

// The text setter stores -1700000000123.9 cut toward zero as 8 bytes, most significant first. The
// loop rebuilds those bytes by shifting in one byte at a time.
TEST(SchemaFieldConversions, DatetimeStoresTruncated64BitsButReadsAsNothing) {
    auto cls = point_class();
    ZCObjectImpl obj(cls.get());
    const ZCField* da = cls->find_field("DA");
    obj.set_string("DA", "-1700000000123.9");
    // A field's bytes sit at its offset inside the object's area-1 buffer.
    const uint8_t* p = obj.area_data(1) + da->offset();
    int64_t stored = 0;
    for (int i = 0; i < 8; ++i)
        stored = (stored << 8) | p[i];
    EXPECT_EQ(stored, -1700000000123);
    // Both numeric setters are called on DA; the bytes are then read again to show that neither
    // one changed them.
    obj.set_int("DA", 5, -1);
    obj.set_double("DA", 5);
    p = obj.area_data(1) + da->offset();
    stored = 0;
    for (int i = 0; i < 8; ++i)
        stored = (stored << 8) | p[i];
    EXPECT_EQ(stored, -1700000000123) << "integer and double setters do not touch it";
}

// Under a GB-prefixed charset, a lead byte is dropped when no trail byte follows it. B0 before the
// field's end or before a NUL is cut. B0 A1 stays as a pair. B0 B0 B0 keeps one pair. 0xFF is kept
// as a single byte, while the 0x81 after it is dropped. Under UTF-8 the lone B0 is kept as it is.
TEST(SchemaFieldConversions, DoubleByteTextNeverEndsInsideAPair) {
    struct Case {
        const char* charset;
        std::vector<uint8_t> bytes;
        std::string text;
    } cases[] = {
        {"GBK", {0x41, 0x42, 0xB0}, "AB"},
        {"GBK", {0x41, 0xB0, 0xA1}, "A\xB0\xA1"},
        {"GBK", {0xB0, 0xB0, 0xB0}, "\xB0\xB0"},
        {"GBK", {0x41, 0xFF, 0x81}, "A\xFF"},
        {"GB2312", {0x41, 0x42, 0xB0, 0, 0x43}, "AB"},
        {"UTF-8", {0x41, 0x42, 0xB0}, "AB\xB0"},
    };
    for (const auto& c : cases) {
        auto cls = point_class(32, 0x30200, c.charset);
        ZCObjectImpl obj(cls.get());
        // The raw bytes are copied straight into EU's slot, so get_string sees exactly these bytes
        // with no setter in between.
        std::memcpy(obj.area_data(1) + cls->find_field("EU")->offset(), c.bytes.data(), c.bytes.size());
        char text[64];
        ASSERT_EQ(obj.get_string("EU", text, sizeof text), 0);
        EXPECT_EQ(std::string(text), c.text) << c.charset;
    }
}

// EU is 8 bytes wide and is filled to the full width. The terminator byte stored after a char
// field's width keeps EX's text from running into EU's value.
TEST(SchemaFieldConversions, FullWidthCharUsesItsTerminatorByte) {
    auto cls = point_class();
    ZCObjectImpl obj(cls.get());
    obj.set_string("EU", "12345678");
    obj.set_string("EX", "next");
    char text[64];
    ASSERT_EQ(obj.get_string("EU", text, sizeof text), 0);
    EXPECT_STREQ(text, "12345678") << "the next field is not read into the text";
}

// For an unknown code, get_int and get_double return 0 and set the status to -1. get_string
// returns -1 and leaves the buffer unchanged.
TEST(SchemaFieldAccess, MissingFieldsAndShortBuffers) {
    auto cls = point_class();
    ZCObjectImpl obj(cls.get());
    int32_t status = 5;
    EXPECT_EQ(obj.get_int("QQ", &status), 0);
    EXPECT_EQ(status, -1);
    status = 5;
    EXPECT_EQ(obj.get_double("QQ", &status), 0.0);
    EXPECT_EQ(status, -1);
    char text[8] = "keep";
    EXPECT_EQ(obj.get_string("QQ", text, sizeof text), -1);
    EXPECT_STREQ(text, "keep") << "buffer untouched";
    EXPECT_EQ(obj.get_string("PNX", text, sizeof text), -1) << "three-letter codes find nothing";

    // get_string copies at most size-1 bytes and always writes a terminator. A size of 1 gives an
    // empty string, and a size of 0 returns -1.
    obj.set_string("EU", "ABCDEF");
    char four[4];
    ASSERT_EQ(obj.get_string("EU", four, 4), 0);
    EXPECT_STREQ(four, "ABC");
    char one[1] = {'x'};
    ASSERT_EQ(obj.get_string("EU", one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(obj.get_string("EU", text, 0), -1) << "no room for a terminator";

    // Every setter does nothing when given an unknown code.
    obj.set_int("QQ", 1, -1);
    obj.set_double("QQ", 1);
    obj.set_string("QQ", "1");  // no effect, no crash
    obj.set_string("EU", nullptr);
    ASSERT_EQ(obj.get_string("EU", text, sizeof text), 0);
    EXPECT_STREQ(text, "") << "a null text clears a char field";
}

// Reading an area-0 field ORs the object's status word into *status: 0x8000 | 0x1 = 0x8001. After
// AS is written with 0xFFFF, AS reads back -1 and the status word reads 0xC300.
TEST(SchemaFieldAccess, AreaZeroFieldsAddTheStatusBits) {
    auto cls = point_class();
    ZCObjectImpl obj(cls.get());
    EXPECT_EQ(obj.status_word(), 0x8000) << "set at construction";
    int32_t status = 0x1;
    obj.get_double("AV", &status);
    EXPECT_EQ(status, 0x8001);
    obj.set_int("AS", 0xFFFF, -1);
    status = 0;
    EXPECT_EQ(obj.get_int("AS", &status), -1);
    EXPECT_EQ(status, 0xC300);
    status = 0;
    obj.get_int("BV", &status);
    EXPECT_EQ(status, 0) << "area-1 fields leave it";
    obj.get_int("XX", &status);
    EXPECT_EQ(status, 0) << "area-2 fields leave it";
}

// Builds a class by hand to show which defaults reach a new object. RT, which has no default text,
// reads as R8 here. Char and float fields in area 1 take their default texts. The varchar's
// default is not applied.
TEST(SchemaObjectConstruction, DefaultsPointTypeNameAndIdentity) {
    auto cls = std::make_unique<ZCClass>(0x30200, "R8", 36);
    std::vector<std::unique_ptr<ZCField>> fields;
    fields.push_back(field("ID", 1, ZCField::kInt, 4));
    fields.push_back(field("PN", 1, ZCField::kChar, 10));
    fields.push_back(field("RT", 1, ZCField::kByte, 1));
    fields.push_back(field("EU", 1, ZCField::kChar, 8, 1, "kPa"));
    fields.push_back(field("HI", 1, ZCField::kFloat, 4, 1, "99.5"));
    fields.push_back(field("ED", 1, ZCField::kVarchar, 8, 1, "ignored"));
    fields.push_back(field("AV", 0, ZCField::kInt, 4));
    for (auto& f : fields)
        ASSERT_TRUE(cls->add_field(f, true));
    ZCObjectImpl obj(cls.get());
    char text[32];
    EXPECT_EQ(obj.get_int("RT", nullptr), R8);
    ASSERT_EQ(obj.get_string("EU", text, sizeof text), 0);
    EXPECT_STREQ(text, "kPa");
    EXPECT_EQ(obj.get_double("HI", nullptr), 99.5);
    EXPECT_EQ(obj.long_text(0), nullptr) << "long texts stay null; only area-1 defaults apply";
    EXPECT_EQ(obj.status_word(), 0) << "area 0 of 4 bytes has no status word";
    EXPECT_EQ(obj.kind(), 36);

    // database_number takes bits 21 to 31: 0x00A00064 >> 21 = 5. For -2, which is 0xFFFFFFFE, the
    // result is 0x7FF.
    obj.set_id(0x00A00064);
    EXPECT_EQ(obj.id(), 0x00A00064);
    EXPECT_EQ(obj.database_number(), 5);
    obj.set_id(-2);
    EXPECT_EQ(obj.database_number(), 0x7FF);
    // The name comes from PN, cut to PN's width of 10.
    obj.set_string("PN", "ABCDEFGHIJKLMN");
    EXPECT_EQ(obj.name(), "ABCDEFGHIJ");
    EXPECT_STREQ(obj.given_type_name(), "Object");
    EXPECT_STREQ(obj.type_name(), "Object");
}

// The hash reads each char as a signed byte. For "\xFF" that byte is -1, so h = 5381*33 - 1 =
// 177572.
TEST(SchemaObjectConstruction, TypeNameHash) {
    // h = 5381, h = h * 33 + c over signed bytes, bit 31 cleared.
    uint32_t h = 5381;
    for (char c : std::string("Object"))
        h = h * 33 + static_cast<uint32_t>(c);
    EXPECT_EQ(ZCAbstractObject::hash_type_name("Object"), static_cast<int32_t>(h & 0x7FFFFFFF));
    uint32_t s = 5381 * 33 + static_cast<uint32_t>(-1);  // byte 0xFF taken as signed
    EXPECT_EQ(ZCAbstractObject::hash_type_name("\xFF"), static_cast<int32_t>(s & 0x7FFFFFFF));
    auto cls = node_class();
    // A given type name of 100 chars is kept only up to its first 63.
    ZCObjectImpl obj(cls.get(), std::string(100, 'x'));
    EXPECT_EQ(std::strlen(obj.given_type_name()), 63u);
}

// With a lower-case "0x" prefix, parse_number reads hex, keeps the low 32 bits and treats them as
// signed. 0x80000000 therefore gives -2147483648, and 0x123456789 gives 0x23456789.
TEST(SchemaNumberParsing, TextsToNumbers) {
    EXPECT_EQ(ZCFieldConvert::parse_number("0x7FFFFFFF"), 2147483647);
    EXPECT_EQ(ZCFieldConvert::parse_number("0x80000000"), -2147483648.0);
    EXPECT_EQ(ZCFieldConvert::parse_number("0x123456789"), 0x23456789) << "wraps at 32 bits";
    EXPECT_EQ(ZCFieldConvert::parse_number("0X10"), 0) << "only a lower-case x starts hex";
    EXPECT_EQ(ZCFieldConvert::parse_number(""), 0);
    EXPECT_EQ(ZCFieldConvert::parse_number(nullptr), 0);
    // parse_decimal skips leading blanks and stops at the first byte that cannot continue the
    // number. An exponent with no digits, as in "1e" or "1e+", is left out. inf, nan and hex
    // floats give 0.
    const std::pair<const char*, double> decimals[] = {
        {"1.5", 1.5}, {" -2.5e2x", -250}, {".5", 0.5}, {"5.", 5}, {"1e", 1}, {"1e+", 1},
        {"inf", 0}, {"nan", 0}, {"0x1p3", 0}, {".", 0}, {"-", 0}, {"+7", 7}};
    for (auto [text, want] : decimals)
        EXPECT_EQ(ZCFieldConvert::parse_decimal(text), want) << text;
    // parse_int10 saturates at the int32 bounds instead of wrapping.
    const std::pair<const char*, int32_t> ints[] = {
        {"42", 42}, {"  -17abc", -17}, {"+8", 8}, {"x1", 0}, {"", 0},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"-2147483648", INT32_MIN}};
    for (auto [text, want] : ints)
        EXPECT_EQ(ZCFieldConvert::parse_int10(text), want) << text;
    // trunc32 cuts toward zero. Any value outside the int32 range, and NaN, gives INT32_MIN;
    // trunc64 gives INT64_MIN in the same way.
    EXPECT_EQ(ZCFieldConvert::trunc32(-2.9), -2);
    EXPECT_EQ(ZCFieldConvert::trunc32(2147483647.9), INT32_MAX);
    EXPECT_EQ(ZCFieldConvert::trunc32(2147483648.0), INT32_MIN);
    EXPECT_EQ(ZCFieldConvert::trunc32(std::nan("")), INT32_MIN);
    EXPECT_EQ(ZCFieldConvert::trunc64(1e300), INT64_MIN);
}

}  // namespace
