// Validated edits: 1 changed, 0 unchanged, -1 refused.
#include <gtest/gtest.h>

#include "schema_fixture.h"

using namespace schema_test;

namespace {

// All edits run on one kind-32 point. text() reads a field back through get_string and also
// expects a 0 return.
class SchemaEditTest : public ::testing::Test {
protected:
    std::unique_ptr<ZCClass> cls = point_class(32);
    ZCObjectImpl point{cls.get()};

    std::string text(const char* code) {
        char buffer[128];
        EXPECT_EQ(point.get_string(code, buffer, sizeof buffer), 0) << code;
        return buffer;
    }
};

TEST_F(SchemaEditTest, RangeEndsKeepTheRangeOrdered) {
    point.set_double("TV", 40);
    double bv = 50;
    EXPECT_EQ(point.edit_double("BV", bv), 1);
    EXPECT_EQ(point.get_double("TV", nullptr), 150);
    EXPECT_EQ(point.get_double("BV", nullptr), 50);
    EXPECT_EQ(point.get_double("LL", nullptr), 50) << "low limit pulled up to the bottom";
    double near = 50.00005;
    EXPECT_EQ(point.edit_double("BV", near), 0);

    point.set_double("HL", 500);
    // TV 20 at or below BV 50 moves BV to 20 - 100 = -80, and HL 500 is lowered to 20. LL stays
    // 50, as the test expects.
    double tv = 20;
    EXPECT_EQ(point.edit_double("TV", tv), 1);
    EXPECT_EQ(point.get_double("BV", nullptr), -80) << "crossing moves the bottom by 100";
    EXPECT_EQ(point.get_double("TV", nullptr), 20);
    EXPECT_EQ(point.get_double("HL", nullptr), 20) << "high limit pulled down to the top";
    EXPECT_EQ(point.get_double("LL", nullptr), 50) << "LL above the new bottom stays";
}

// The value is in-out: edit_double writes the adjusted number back into it. The result compares
// that number with what is stored, so a clamped LL of 0 matching the stored 0 gives 0. HL
// 100.00001 is within 1e-4 of the stored 100, so the caller's value stays and the store keeps 100.
// A code without a field still returns 1.
TEST_F(SchemaEditTest, LimitsAreClampedIntoTheRange) {
    point.set_double("BV", 0);
    point.set_double("TV", 100);
    struct Case {
        const char* code;
        double in;
        double adjusted;
        int32_t result;
    } cases[] = {
        {"LL", -5, 0, 0},     // raised to BV, which equals the current 0
        {"LL", 10, 10, 1},
        {"HL", 150, 100, 1},  // lowered to TV
        {"HL", 100.00001, 100.00001, 0},  // within 1e-4: left as given
        {"ZZ", 1, 1, 1},      // no field: stored nowhere, still reported
    };
    for (const auto& c : cases) {
        double value = c.in;
        EXPECT_EQ(point.edit_double(c.code, value), c.result) << c.code << " " << c.in;
        EXPECT_EQ(value, c.adjusted) << c.code << " " << c.in;
    }
    EXPECT_EQ(point.get_double("HL", nullptr), 100);
}

TEST_F(SchemaEditTest, DeadbandMinimumUnlessKzIsTwo) {
    // The float 0.0001 widened to double. The minimum is taken in float precision, so a deadband
    // of 0 comes back as exactly this value.
    const double min = 9.999999747378752e-05;
    double db = 0;
    EXPECT_EQ(point.edit_double("DB", db), 1);
    EXPECT_EQ(db, min);
    EXPECT_EQ(point.get_double("DB", nullptr), double(0.0001f));
    double again = 0;
    EXPECT_EQ(point.edit_double("DB", again), 0) << "within 1e-5 of what is stored";

    // With KZ set to 2, a deadband of 0 is accepted as given and stored.
    ZCObjectImpl kz2(cls.get());
    kz2.set_int("KZ", 2, -1);
    kz2.set_double("DB", 1);
    double zero = 0;
    EXPECT_EQ(kz2.edit_double("DB", zero), 1);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(kz2.get_double("DB", nullptr), 0);

    // Kind 35 gets no minimum: 0.00001 is left as given and the edit reports 0.
    auto i4 = point_class(35);
    ZCObjectImpl other_kind(i4.get());
    double none = 0.00001;
    EXPECT_EQ(other_kind.edit_double("DB", none), 0) << "kinds 33-35 have no minimum";
    EXPECT_EQ(none, 0.00001);
}

// On a node class, edit_double reports 0 even for an existing field.
TEST_F(SchemaEditTest, NumericEditsOnlyForPoints) {
    auto node = node_class();
    ZCObjectImpl n(node.get());
    double v = 5;
    EXPECT_EQ(n.edit_double("ND", v), 0);
}

// KZ becomes 1 unless it is 1 or 2. PT and DT fall back to 0, so the result is 0 when 0 is already
// stored. RT and ND are refused with -1. A repeated TM of 12 reports 0 the second time.
TEST_F(SchemaEditTest, IntegerRules) {
    struct Case {
        const char* code;
        int32_t in;
        int32_t adjusted;
        int32_t result;
    } cases[] = {
        {"KZ", 7, 1, 1}, {"KZ", 2, 2, 1}, {"KZ", -1, 1, 1}, {"KZ", 1, 1, 0},
        {"PT", 5, 0, 0}, {"PT", 1, 1, 1}, {"DT", -3, 0, 0}, {"DT", 1, 1, 1},
        {"RT", 1, 1, -1}, {"ND", 9, 9, -1}, {"TM", 12, 12, 1}, {"TM", 12, 12, 0},
    };
    for (const auto& c : cases) {
        int32_t value = c.in;
        EXPECT_EQ(point.edit_int(c.code, value), c.result) << c.code << " " << c.in;
        EXPECT_EQ(value, c.adjusted) << c.code << " " << c.in;
    }
    EXPECT_EQ(point.get_int("KZ", nullptr), 1);
    EXPECT_EQ(point.get_int("RT", nullptr), 0) << "refused edits change nothing";
}

TEST_F(SchemaEditTest, TextRules) {
    std::string name = "NEW";
    EXPECT_EQ(point.edit_text("PN", name), -1);
    // ',', control bytes and bytes from 0x7f upward each become a space, one for one: m , \x01 s
    // \x7f \x80 x turns into "m  s  x". The cleaned text is written back into the caller's string.
    std::string unit = "m,\x01s\x7f\x80x";
    EXPECT_EQ(point.edit_text("EU", unit), 1);
    EXPECT_EQ(unit, "m  s  x");
    EXPECT_EQ(text("EU"), "m  s  x");
    std::string same = "m  s  x";
    EXPECT_EQ(point.edit_text("EU", same), 0);
    // EX is exempt from the replacement, so commas and tabs are stored unchanged.
    std::string ex = "a,b\tc";
    EXPECT_EQ(point.edit_text("EX", ex), 1);
    EXPECT_EQ(text("EX"), "a,b\tc") << "EX keeps separators";
    // A text edit on a code without a field reports 0 here, while edit_field reports -1 for the
    // same case.
    std::string missing = "x";
    EXPECT_EQ(point.edit_text("QQ", missing), 0);
    std::string description = "pump 1";
    EXPECT_EQ(point.edit_text("ED", description), 1);
    EXPECT_STREQ(point.long_text(0), "pump 1");
}

// edit_field parses the text, applies the rules of the field's type and then prints the stored
// value back into the string. For example, HL "250.123456789" is clamped to TV 100 and printed
// "100". Binary and datetime fields are left alone with 0. Non-editable, area 0, area 2 and
// missing fields are refused with -1, and refused cases leave the string unchanged.
TEST_F(SchemaEditTest, EditFieldDispatchesByType) {
    point.set_double("BV", 0);
    point.set_double("TV", 100);
    struct Case {
        const char* code;
        const char* in;
        const char* out;
        int32_t result;
    } cases[] = {
        {"HL", "250.123456789", "100", 1},   // double rules, then "%.8g" of the value
        {"VD", "3.14159265358979", "3.1415927", 1},
        {"KZ", " 9junk", "1", 1},            // integer rules, then "%d"
        {"KZ", "1", "1", 0},
        {"SH", "-300", "-300", 1},
        {"EU", "a,b", "a b", 1},             // text rules
        {"ED", "long", "long", 1},
        {"HX", "0A", "0A", 0},               // binary: not edited
        {"DA", "5", "5", 0},                 // datetime: not edited
        {"RO", "5", "5", -1},                // not editable
        {"AV", "5", "5", -1},                // area 0
        {"XX", "5", "5", -1},                // area 2
        {"QQ", "5", "5", -1},                // missing
        {"PN", "X", "X", -1},                // text rule refuses the name
        {"RT", "1", "1", -1},                // integer rule refuses the type
    };
    for (const auto& c : cases) {
        std::string value = c.in;
        EXPECT_EQ(point.edit_field(c.code, value), c.result) << c.code << " " << c.in;
        EXPECT_EQ(value, c.out) << c.code << " " << c.in;
    }
    EXPECT_EQ(point.get_double("HL", nullptr), 100);
    EXPECT_EQ(point.get_int("SH", nullptr), -300);
}

}  // namespace
