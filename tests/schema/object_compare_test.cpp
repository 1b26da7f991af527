// compare, assign, duplicate, copy_fields_from.
#include <gtest/gtest.h>

#include <cstring>

#include "schema_fixture.h"

using namespace schema_test;

namespace {

// Fills fields of every area so the tests can check which ones compare, assign and copy affect.
// Area 1 holds the ID, texts, floats and CT; the long text is ED; AV is area 0 and XX area 2. 1/3
// has no short decimal form, so it exposes rounding in text conversions.
std::unique_ptr<ZCObjectImpl> filled_point(const ZCClass* cls) {
    auto p = std::make_unique<ZCObjectImpl>(cls);
    p->set_id(0x00A00064);
    p->set_string("PN", "AI01");
    p->set_double("BV", -10);
    p->set_double("TV", 10);
    p->set_double("VD", 1.0 / 3.0);
    p->set_int("CT", 77, -1);
    p->set_string("EU", "degC");
    p->set_string("DA", "123456789012");
    p->set_string("ED", "Pump One");
    p->set_double("AV", 4.5);
    p->set_int("XX", 9, -1);
    return p;
}

// With version 0x30200, compare stops at CT. Changes to CT or the later field EX are ignored, a
// byte change before CT (BV) counts, long texts compare without case, and area 0 (AV) is not
// compared.
TEST(SchemaObjectCompare, CtFieldIsLeftOutAndLongTextsIgnoreCase) {
    auto cls = point_class(32, 0x30200);
    auto a = filled_point(cls.get());
    auto b = filled_point(cls.get());
    EXPECT_EQ(a->compare(*b), 0);
    b->set_int("CT", 78, -1);
    EXPECT_EQ(a->compare(*b), 0) << "CT and everything after it are not compared";
    b->set_string("EX", "after CT");
    EXPECT_EQ(a->compare(*b), 0);
    b->set_string("ED", "PUMP ONE");
    EXPECT_EQ(a->compare(*b), 0) << "long texts compare without case";
    b->set_string("ED", "Pump Two");
    EXPECT_NE(a->compare(*b), 0);
    b->set_string("ED", "Pump One");
    b->set_double("BV", -11);
    EXPECT_NE(a->compare(*b), 0) << "bytes before CT are compared";
    b->set_double("BV", -10);
    b->set_double("AV", 1);
    EXPECT_EQ(a->compare(*b), 0) << "area 0 is not compared";
}

// With version 0x30000, CT itself is still ignored (CT 1 against 77 compares equal), but the bytes
// after it are compared, so a different EX makes the objects differ.
TEST(SchemaObjectCompare, Version30000AlsoComparesAfterCt) {
    auto cls = point_class(32, 0x30000);
    auto a = filled_point(cls.get());
    auto b = filled_point(cls.get());
    b->set_int("CT", 1, -1);
    EXPECT_EQ(a->compare(*b), 0);
    b->set_string("EX", "after CT");
    EXPECT_NE(a->compare(*b), 0);
}

// The result orders present before null: this present and other null gives -1, the reverse gives
// 1, and two empty texts compare equal.
TEST(SchemaObjectCompare, NullAndPresentLongTexts) {
    auto cls = point_class();
    ZCObjectImpl a(cls.get()), b(cls.get());
    a.set_string("AN", "x");
    EXPECT_EQ(a.compare(b), -1) << "other null, this present";
    EXPECT_EQ(b.compare(a), 1) << "other present, this null";
    b.set_string("AN", "");
    a.set_string("AN", "");
    EXPECT_EQ(a.compare(b), 0);
}

// Both classes have kind 16 but different area sizes. The tests expect compare to report a
// difference either way and assign to succeed either way without reading past the smaller object.
TEST(SchemaObjectCompare, ClassesOfDifferentSizesNeverOverrun) {
    auto big = point_class(16);
    auto small = node_class(0x30200, 16);
    ZCObjectImpl a(big.get()), b(small.get());
    EXPECT_NE(a.compare(b), 0);
    EXPECT_NE(b.compare(a), 0);
    a.set_string("PN", "SAME");
    EXPECT_EQ(b.assign(a), 1) << "same kind, different layouts: copies what both hold";
    EXPECT_EQ(a.assign(b), 1);
}

// assign returns 1 when it changed something, 0 when the target already matched and -1 for a
// source of another kind (33 against 32). It copies area 1 and the long texts only, so AV and XX
// stay 0.
TEST(SchemaObjectAssign, CopiesAreaOneAndLongTextsOfTheSameKind) {
    auto cls = point_class();
    auto source = filled_point(cls.get());
    ZCObjectImpl target(cls.get());
    EXPECT_EQ(target.assign(*source), 1);
    EXPECT_EQ(target.compare(*source), 0);
    EXPECT_EQ(target.name(), "AI01");
    EXPECT_STREQ(target.long_text(0), "Pump One");
    EXPECT_EQ(target.get_double("AV", nullptr), 0) << "area 0 not copied";
    EXPECT_EQ(target.get_int("XX", nullptr), 0) << "area 2 not copied";
    EXPECT_EQ(target.assign(*source), 0) << "already equal";

    auto other_kind = point_class(33);
    ZCObjectImpl digital(other_kind.get());
    EXPECT_EQ(digital.assign(*source), -1);
}

// Unlike compare, duplicate copies all three areas byte for byte. It keeps the CT value, the
// letter case of long texts and null long texts.
TEST(SchemaObjectDuplicate, IsAnExactCopy) {
    auto cls = point_class();
    auto source = filled_point(cls.get());
    source->set_string("ED", "MiXeD");
    auto copy = source->duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->object_class(), cls.get());
    EXPECT_STREQ(copy->given_type_name(), "Object");
    for (int a = 0; a < 3; ++a) {
        ASSERT_EQ(copy->area_size(a), source->area_size(a));
        EXPECT_EQ(std::memcmp(copy->area_data(a), source->area_data(a), copy->area_size(a)), 0) << a;
    }
    EXPECT_STREQ(copy->long_text(0), "MiXeD") << "letter case kept";
    EXPECT_EQ(copy->long_text(1), nullptr);
    EXPECT_EQ(copy->get_int("CT", nullptr), 77) << "CT kept although compare skips it";
}

// Each field goes through its text form, so values come back as they print. PN is never copied,
// the target keeps its own name, and only area 1 and the long texts are written.
TEST(SchemaObjectCopyFields, GoesThroughTextForms) {
    auto cls = point_class();
    auto source = filled_point(cls.get());
    ZCObjectImpl target(cls.get());
    target.set_string("PN", "KEEP");
    EXPECT_EQ(target.copy_fields_from(*source), 0);
    EXPECT_EQ(target.name(), "KEEP") << "PN is skipped";
    // 0x00A00064 keeps only the bits under mask 0x1FFFFF, so 0xA00000 drops and 0x64 = 100
    // remains.
    EXPECT_EQ(target.id(), 100) << "a point's ID keeps its low 21 bits";
    EXPECT_EQ(target.get_double("VD", nullptr), 0.3333333333333) << "13 significant digits";
    EXPECT_EQ(target.get_double("BV", nullptr), -10);
    char text[32];
    target.get_string("EU", text, sizeof text);
    EXPECT_STREQ(text, "degC");
    EXPECT_STREQ(target.long_text(0), "Pump One");
    const ZCField* da = cls->find_field("DA");
    const uint8_t* p = target.area_data(1) + da->offset();
    // The datetime field's 8 bytes all read zero after the copy, although the source held a value.
    EXPECT_EQ(std::count(p, p + 8, 0), 8) << "a datetime becomes 0";
    EXPECT_EQ(target.get_double("AV", nullptr), 0) << "only area 1";

    auto node = node_class();
    ZCObjectImpl other(node.get());
    other.set_string("PN", "N");
    // A source of another class is refused with 1 and the target's fields stay as they were.
    EXPECT_EQ(other.copy_fields_from(*source), 1);
    EXPECT_EQ(other.name(), "N");
}

}  // namespace
