// The field dictionary: field records, class layout, lookups, schemes.
#include <gtest/gtest.h>

#include "schema/zc_scheme.h"
#include "schema/zc_scheme_reader.h"
#include "schema_fixture.h"

using namespace schema_test;

namespace {

// The field type, the width passed to the constructor, and the width the field keeps.
struct WidthCase {
    int32_t type;
    int32_t received;
    int32_t stored;
};

// Numeric types get a fixed width whatever width is passed in. Char and binary are capped at 60
// and varchar at 1024. kNull and unknown types such as 12 and 200 keep the width given.
TEST(SchemaFieldRecord, WidthIsNormalisedByType) {
    const WidthCase cases[] = {
        {ZCField::kByte, 7, 1},      {ZCField::kBool, 0, 1},       {ZCField::kShort, 9, 2},
        {ZCField::kInt, 2, 4},       {ZCField::kFloat, 8, 4},      {ZCField::kTime, 1, 4},
        {ZCField::kDouble, 4, 8},    {ZCField::kDatetime, 1, 8},   {ZCField::kChar, 100, 60},
        {ZCField::kChar, 60, 60},    {ZCField::kChar, 12, 12},     {ZCField::kBinary, 61, 60},
        {ZCField::kVarchar, 5000, 1024}, {ZCField::kVarchar, 300, 300}, {ZCField::kNull, 77, 77},
        {12, 13, 13},                {200, 3, 3},
    };
    for (const auto& c : cases) {
        // Argument order as these tests use it: code, long name, area, type, offset, width,
        // flag_a, editable, flag_c, default text, extra text.
        ZCField f("AB", "", 1, c.type, 0, c.received, false, 0, 0, "", "");
        EXPECT_EQ(f.width(), c.stored) << "type " << c.type << " width " << c.received;
    }
}

// Areas 0 to 2 are kept, and every other value becomes area 1.
TEST(SchemaFieldRecord, AreaOutsideZeroToTwoBecomesOne) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}, {1000, 1}};
    for (auto [received, stored] : cases)
        EXPECT_EQ(ZCField("AB", "", received, ZCField::kInt, 0, 4, false, 0, 0, "", "").area(), stored)
            << received;
}

// Types 0 to 13 are numeric except char, varchar and binary.
TEST(SchemaFieldRecord, NumericFlagCodeKeyAndTexts) {
    for (int32_t type = 0; type <= 13; ++type) {
        bool text = type == ZCField::kChar || type == ZCField::kVarchar || type == ZCField::kBinary;
        EXPECT_EQ(ZCField("AB", "", 1, type, 0, 4, false, 0, 0, "", "").numeric(), !text) << type;
    }
    // The key is the first byte times 256 plus the second, both read unsigned. A missing byte
    // counts as 0, and anything after the second byte is ignored.
    EXPECT_EQ(ZCField::code16_of("PN"), 'P' * 256 + 'N');
    EXPECT_EQ(ZCField::code16_of("P"), 'P' * 256);
    EXPECT_EQ(ZCField::code16_of(""), 0);
    EXPECT_EQ(ZCField::code16_of("\xC3\xA9"), 0xC3 * 256 + 0xA9) << "bytes unsigned";
    EXPECT_EQ(ZCField::code16_of("PNX"), ZCField::code16_of("PN"));

    // Code and long name are cut to 60 chars. flag_c keeps only the low byte of -3, which is 0xFD.
    ZCField f(std::string(80, 'C'), std::string(70, 'L'), 1, 3, 0, 4, true, 5, -3, "12", "");
    EXPECT_EQ(f.code().size(), 60u);
    EXPECT_EQ(f.long_name().size(), 60u);
    EXPECT_TRUE(f.flag_a());
    EXPECT_EQ(f.editable(), 5);
    EXPECT_EQ(f.flag_c(), 0xFD);
    EXPECT_EQ(f.default_text(), "12");
    EXPECT_TRUE(f.extra_text().empty());
}

// complete() adds the built-in IdName class. Its area 1 is 65 bytes: ID at 0 for 4 bytes, PN at 4
// for 60 bytes, plus PN's terminator byte.
TEST(SchemaClassLayout, BuiltInIdNameLayout) {
    ZCScheme scheme(0x30200, "UTF-8");
    ZCSchemeReader::complete(scheme);
    const ZCClass* id_name = scheme.class_of_kind(kKindIdName);
    ASSERT_NE(id_name, nullptr);
    EXPECT_EQ(id_name->name(), "IdName");
    EXPECT_EQ(id_name->find_field("ID")->offset(), 0);
    EXPECT_EQ(id_name->find_field("PN")->offset(), 4);
    EXPECT_EQ(id_name->find_field("PN")->width(), 60);
    EXPECT_EQ(id_name->area_size(1), 65);
    EXPECT_EQ(id_name->find_field("PN")->long_name(), "name");
    EXPECT_EQ(id_name->find_field("ID")->flag_c(), 1);
}

// With false, the given offsets are kept, and each area's size is the furthest end. AA ends at
// 10+4 = 14. BB ends at 20+5+1 = 26. CC in area 0 ends at 2+8 = 10. The varchars are numbered 0
// and 1 in the order they were added, whatever offsets they were given.
TEST(SchemaClassLayout, ReceivedOffsetsStayAndAreasGrowToTheLastEnd) {
    ZCClass cls(0x30200, "X", 16);
    auto a = std::make_unique<ZCField>("AA", "", 1, ZCField::kInt, 10, 4, false, 0, 0, "", "");
    auto b = std::make_unique<ZCField>("BB", "", 1, ZCField::kChar, 20, 5, false, 0, 0, "", "");
    auto c = std::make_unique<ZCField>("CC", "", 0, ZCField::kDouble, 2, 8, false, 0, 0, "", "");
    auto d = std::make_unique<ZCField>("DD", "", 1, ZCField::kVarchar, 999, 30, false, 0, 0, "", "");
    auto e = std::make_unique<ZCField>("EE", "", 1, ZCField::kVarchar, 5, 40, false, 0, 0, "", "");
    for (auto* f : {&a, &b, &c, &d, &e})
        ASSERT_TRUE(cls.add_field(*f, false));
    EXPECT_EQ(cls.area_size(1), 26) << "char ends one byte after its width";
    EXPECT_EQ(cls.area_size(0), 10);
    EXPECT_EQ(cls.area_size(2), 0);
    EXPECT_EQ(cls.long_text_count(), 2);
    EXPECT_EQ(cls.find_field("DD")->offset(), 0) << "long-text index";
    EXPECT_EQ(cls.find_field("EE")->offset(), 1);
    EXPECT_EQ(cls.area_fields(1).size(), 2u) << "varchar in no area list";
    EXPECT_EQ(cls.fields().size(), 5u);
}

// After a field is accepted, the unique_ptr passed in is moved from and ends up null.
TEST(SchemaClassLayout, RefusedFieldsLeaveTheClassUnchanged) {
    ZCClass cls(0x30200, "X", 16);
    auto first = std::make_unique<ZCField>("AB", "", 1, ZCField::kInt, 0, 4, false, 0, 0, "", "");
    ASSERT_TRUE(cls.add_field(first, false));
    EXPECT_EQ(first, nullptr) << "taken by the class";

    // Each of these is refused. AB repeats a code, and ABC shares AB's two-byte key. The varchars
    // are outside area 1. One has a negative offset and one a negative width. The last three would
    // end past kMaxAreaSize: 65537, 65533+4, and an end beyond the int32 range.
    std::unique_ptr<ZCField> refused[] = {
        std::make_unique<ZCField>("AB", "", 1, ZCField::kDouble, 8, 8, false, 0, 0, "", ""),
        std::make_unique<ZCField>("ABC", "", 1, ZCField::kDouble, 8, 8, false, 0, 0, "", ""),
        std::make_unique<ZCField>("VC", "", 0, ZCField::kVarchar, 0, 8, false, 0, 0, "", ""),
        std::make_unique<ZCField>("VD", "", 2, ZCField::kVarchar, 0, 8, false, 0, 0, "", ""),
        std::make_unique<ZCField>("NO", "", 1, ZCField::kInt, -4, 4, false, 0, 0, "", ""),
        std::make_unique<ZCField>("NW", "", 1, ZCField::kChar, 0, -1, false, 0, 0, "", ""),
        std::make_unique<ZCField>("BG", "", 1, ZCField::kNull, 0, 65537, false, 0, 0, "", ""),
        std::make_unique<ZCField>("FR", "", 1, ZCField::kInt, 65533, 4, false, 0, 0, "", ""),
        std::make_unique<ZCField>("MX", "", 1, ZCField::kInt, 2147483647, 4, false, 0, 0, "", ""),
    };
    // A refused field stays owned by the caller, and the class stays as it was.
    for (auto& f : refused) {
        EXPECT_FALSE(cls.add_field(f, false)) << f->code();
        EXPECT_NE(f, nullptr) << "left with the caller";
    }
    EXPECT_EQ(cls.fields().size(), 1u);
    EXPECT_EQ(cls.area_size(1), 4);
    EXPECT_EQ(cls.area_size(0), 0);
    EXPECT_EQ(cls.find_field("AB")->type(), ZCField::kInt);

    // 65532 + 4 ends exactly at kMaxAreaSize, which is accepted.
    auto edge = std::make_unique<ZCField>("ED", "", 1, ZCField::kInt, 65532, 4, false, 0, 0, "", "");
    EXPECT_TRUE(cls.add_field(edge, false)) << "ends exactly at the cap";
    EXPECT_EQ(cls.area_size(1), ZCClass::kMaxAreaSize);
}

// Index i gets code 'A'+i/26 followed by 'a'+i%26. Index 254 is 9*26+20, which is "Ju", and index
// 255 is "Jv".
TEST(SchemaClassLayout, HoldsAtMost255Fields) {
    ZCClass cls(0x30200, "X", 16);
    int added = 0;
    for (int i = 0; i < 300; ++i) {
        std::string code{char('A' + i / 26), char('a' + i % 26)};
        auto f = std::make_unique<ZCField>(code, "", 1, ZCField::kByte, 0, 1, false, 0, 0, "", "");
        added += cls.add_field(f, true) ? 1 : 0;
    }
    EXPECT_EQ(added, 255);
    EXPECT_NE(cls.find_field("Ju"), nullptr) << "index 254";
    EXPECT_EQ(cls.find_field("Jv"), nullptr) << "the 256th was refused";
}

// "ABC" is not found even though its key equals AB's. A null code finds the field whose code is
// empty, and lookups are case-sensitive.
TEST(SchemaClassLookup, ByTheFirstTwoCharactersOnly) {
    ZCClass cls(0x30200, "X", 16);
    for (const char* code : {"AB", "A", ""}) {
        auto f = std::make_unique<ZCField>(code, "", 1, ZCField::kByte, 0, 1, false, 0, 0, "", "");
        ASSERT_TRUE(cls.add_field(f, true)) << code;
    }
    struct Case {
        const char* code;
        const char* found;  // code of the field found, or null
    } cases[] = {{"AB", "AB"}, {"ABC", nullptr}, {"A", "A"}, {"", ""},
                 {nullptr, ""}, {"B", nullptr},  {"ab", nullptr}};
    for (const auto& c : cases) {
        const ZCField* f = cls.find_field(c.code);
        const char* shown = c.code ? c.code : "(null)";
        if (!c.found) {
            EXPECT_EQ(f, nullptr) << shown;
            continue;
        }
        ASSERT_NE(f, nullptr) << shown;
        EXPECT_EQ(f->code(), c.found) << shown;
    }
}

// double_byte is set only when the charset starts with an upper-case "GB". The charset text is
// kept exactly as given.
TEST(SchemaClassCharset, DoubleByteOnlyForGbPrefix) {
    const std::pair<const char*, bool> cases[] = {
        {"GBK", true}, {"GB2312", true}, {"GB", true}, {"gbk", false}, {"G", false}, {"UTF-8", false}, {"", false}};
    for (auto [charset, double_byte] : cases) {
        ZCClass cls(0x30200, "X", 16);
        cls.set_charset(charset);
        EXPECT_EQ(cls.double_byte(), double_byte) << charset;
        EXPECT_EQ(cls.charset(), charset);
    }
}

// The clone copies the fields, offsets, area sizes, version and charset, but takes the new name
// and kind.
TEST(SchemaClassClone, SameLayoutUnderAnotherNameAndKind) {
    auto original = point_class(32, 0x30000, "GBK");
    auto copy = original->clone("Database", 1);
    EXPECT_EQ(copy->name(), "Database");
    EXPECT_EQ(copy->kind(), 1);
    EXPECT_EQ(copy->version(), 0x30000);
    EXPECT_TRUE(copy->double_byte());
    ASSERT_EQ(copy->fields().size(), original->fields().size());
    for (size_t i = 0; i < copy->fields().size(); ++i) {
        EXPECT_EQ(copy->fields()[i]->code(), original->fields()[i]->code());
        EXPECT_EQ(copy->fields()[i]->offset(), original->fields()[i]->offset());
    }
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(copy->area_size(a), original->area_size(a));
    EXPECT_EQ(copy->long_text_count(), 2);
}

// A class is refused if its kind or its name is already taken. Kinds are matched by their low
// byte, so 0x120 is also found as 32. A position of 1 inserts the class at index 1, and -1 appends
// it. An added class takes the scheme's charset.
TEST(SchemaSchemeClasses, OneClassPerKindAndPerName) {
    ZCScheme scheme(0x30200, "GBK");
    auto a = std::make_unique<ZCClass>(0x30200, "Root", 0);
    auto b = std::make_unique<ZCClass>(0x30200, "Node", 16);
    auto same_kind = std::make_unique<ZCClass>(0x30200, "Other", 16);
    auto same_name = std::make_unique<ZCClass>(0x30200, "Node", 17);
    auto third = std::make_unique<ZCClass>(0x30200, "Third", 0x120);  // kind = low byte 0x20
    EXPECT_TRUE(scheme.add_class(a, -1));
    EXPECT_TRUE(scheme.add_class(b, -1));
    EXPECT_FALSE(scheme.add_class(same_kind, -1));
    EXPECT_NE(same_kind, nullptr) << "left with the caller";
    EXPECT_FALSE(scheme.add_class(same_name, -1));
    EXPECT_TRUE(scheme.add_class(third, 1));
    ASSERT_EQ(scheme.classes().size(), 3u);
    EXPECT_EQ(scheme.classes()[1]->name(), "Third");
    EXPECT_TRUE(scheme.classes()[1]->double_byte()) << "charset from the scheme";
    EXPECT_EQ(scheme.class_of_kind(0x120)->name(), "Third");
    EXPECT_EQ(scheme.class_of_kind(32)->name(), "Third");
    EXPECT_EQ(scheme.class_by_name("Node")->kind(), 16);
    EXPECT_EQ(scheme.class_of_kind(17), nullptr);
}

// When no kind-1 class is present, complete() clones Root as "Database" with kind 1 at index 1 and
// appends IdName, giving 3+2 = 5 classes. When kind 1 is already there, only IdName is added.
TEST(SchemaSchemeClasses, MissingDatabaseClassIsClonedFromTheRootClassAtSecondPlace) {
    ZCScheme scheme(0x30000, "UTF-8");
    auto root = node_class(0x30000, 0);
    auto server = node_class(0x30000, 15);
    auto node = node_class(0x30000, 16);
    for (auto* c : {&root, &server, &node}) {
        (*c) = (*c)->clone(c == &root ? "Root" : c == &server ? "Server" : "Node", (*c)->kind());
        ASSERT_TRUE(scheme.add_class(*c, -1));
    }
    ZCSchemeReader::complete(scheme);
    ASSERT_EQ(scheme.classes().size(), 5u);
    EXPECT_EQ(scheme.classes()[1]->name(), "Database");
    EXPECT_EQ(scheme.classes()[1]->kind(), 1);
    EXPECT_EQ(scheme.classes()[1]->area_size(1), 17);
    EXPECT_EQ(scheme.classes()[4]->name(), "IdName");

    ZCScheme with_database(0x30000, "UTF-8");
    auto db = node_class(0x30000, 1);
    auto root2 = node_class(0x30000, 0);
    root2 = root2->clone("Root", 0);
    ASSERT_TRUE(with_database.add_class(db, -1));
    ASSERT_TRUE(with_database.add_class(root2, -1));
    ZCSchemeReader::complete(with_database);
    EXPECT_EQ(with_database.class_of_kind(1)->name(), "Node") << "a received database class stays";
    EXPECT_EQ(with_database.classes().size(), 3u);
}

}  // namespace
