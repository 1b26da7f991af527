// Reading the class and field records of a scheme reply.
#include <gtest/gtest.h>

#include "schema/zc_scheme_reader.h"
#include "schema_fixture.h"

using namespace schema_test;

namespace {

// One field as this test encodes it. Editable defaults to 1 and the default text to empty.
struct WireField {
    WireField(std::string c, int32_t a, int32_t t, int32_t o, int32_t w, int8_t e = 1,
              std::string d = "")
        : code(std::move(c)), area(a), type(t), offset(o), width(w), editable(e),
          default_text(std::move(d)) {}
    std::string code;
    int32_t area, type, offset, width;
    int8_t editable;
    std::string default_text;
};

// Wire order: code, long name (code plus "_long"), then area, type, offset and width as be32, then
// three single bytes, then the default text and an empty string, both str16. The bytes 1 and 0xFF
// come back as flag_a() true and flag_c() 0xFF.
Bytes field_record(const WireField& f) {
    return cat({str16(f.code), str16(f.code + "_long"), be32(f.area), be32(f.type), be32(f.offset),
                be32(f.width), {1, static_cast<uint8_t>(f.editable), 0xFF}, str16(f.default_text),
                str16("")});
}

// A class record is its be32 class ID, its name as str16, its field count as be32 and then the
// field records.
Bytes class_record(uint32_t class_id, const std::string& name, const std::vector<WireField>& fields) {
    Bytes out = cat({be32(class_id), str16(name), be32(static_cast<uint32_t>(fields.size()))});
    for (const auto& f : fields) {
        Bytes r = field_record(f);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// The head is magic, 0, server version, scheme version (16 bytes), the charset as str16, 0 and the
// class count. The count defaults to the number of classes sent, and 0xFFFFFFFF in count_override
// means no override. The classes follow and the end magic closes the reply.
Bytes reply(const std::vector<Bytes>& classes, uint32_t count_override = 0xFFFFFFFF,
            uint32_t end = ZCSchemeReader::kMagic) {
    Bytes out = cat({be32(ZCSchemeReader::kMagic), be32(0), be32(0x30100), be32(0x030000), str16("GBK"),
                     be32(0), be32(count_override == 0xFFFFFFFF ? classes.size() : count_override)});
    for (const auto& c : classes)
        out.insert(out.end(), c.begin(), c.end());
    Bytes e = be32(end);
    out.insert(out.end(), e.begin(), e.end());
    return out;
}

const std::vector<WireField> kRootFields = {{"ID", 1, ZCField::kInt, 0, 4}, {"PN", 1, ZCField::kChar, 4, 12}};

// The kind is the low byte of the class ID, so 0x100 gives Root kind 0. Server's area 1 ends at
// PO, 78 + 4 = 82. Node's area 1 ends at ND, 17 + 4 = 21 once its width becomes 4, and area 0 ends
// at ST, 4 + 2 = 6. NodeAgain repeats kind 16 and is dropped.
std::vector<Bytes> plant_classes() {
    return {
        class_record(0x100, "Root", kRootFields),
        class_record(15, "Server",
                     {{"ID", 1, 3, 0, 4}, {"PN", 1, 5, 4, 12}, {"IP", 1, 5, 17, 100}, {"PO", 1, 3, 78, 4}}),
        class_record(16, "Node",
                     {{"ID", 1, 3, 0, 4},
                      {"PN", 1, 5, 4, 12},
                      {"PN", 1, 3, 30, 4},         // duplicate: dropped
                      {"BG", 1, 0, 60000, 6000},   // beyond the area cap: dropped
                      {"ND", 1, 3, 17, 2},         // int width normalised to 4
                      {"ED", 1, 6, 0, 5000},       // varchar: width 1024
                      {"EV", 0, 6, 0, 10},         // varchar outside area 1: dropped
                      {"ST", 0, 2, 4, 2}}),
        class_record(16, "NodeAgain", kRootFields),  // kind taken: dropped
        class_record(32, "AX", {{"ID", 1, 3, 0, 4}, {"PN", 1, 5, 4, 12}, {"RT", 1, 1, 17, 1},
                                {"EU", 1, 5, 18, 8, 1, "kPa"}}),
    };
}

// The reader inserts a Database class of kind 1 after Root and appends IdName at the end. The
// Database clone keeps Root's area size of 17: PN at 4, 12 wide, plus a terminator. Received
// classes take the scheme version from the head.
TEST(SchemaSchemeReply, ClassesFieldsAndSynthesisedClasses) {
    ReadChannel in(reply(plant_classes()));
    ZCSchemeReplyHead head;
    std::unique_ptr<ZCScheme> scheme;
    ASSERT_EQ(ZCSchemeReader::read_reply(in.buffer, head, scheme), 0);
    EXPECT_EQ(head.server_version, 0x30100);
    EXPECT_EQ(head.scheme_version, 0x030000);
    EXPECT_EQ(head.charset, "GBK");
    ASSERT_NE(scheme, nullptr);
    std::vector<std::string> names;
    for (const auto& c : scheme->classes())
        names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Root", "Database", "Server", "Node", "AX", "IdName"}));
    EXPECT_EQ(scheme->class_of_kind(0)->name(), "Root") << "kind is the low byte of the class id";
    EXPECT_EQ(scheme->class_of_kind(1)->area_size(1), 17) << "clone of the root class";
    EXPECT_TRUE(scheme->class_of_kind(1)->double_byte());
    // IP arrives with width 100 and the test expects 60. Area size 82 still comes from PO.
    EXPECT_EQ(scheme->class_of_kind(15)->find_field("IP")->width(), 60);
    EXPECT_EQ(scheme->class_of_kind(15)->area_size(1), 82);

    const ZCClass* node = scheme->class_of_kind(16);
    EXPECT_EQ(node->name(), "Node");
    EXPECT_EQ(node->version(), 0x030000);
    EXPECT_EQ(node->fields().size(), 5u);
    // Of the two PN records, the first is kept.
    EXPECT_EQ(node->find_field("PN")->type(), ZCField::kChar);
    EXPECT_EQ(node->find_field("BG"), nullptr);
    EXPECT_EQ(node->find_field("EV"), nullptr);
    EXPECT_EQ(node->find_field("ND")->width(), 4);
    EXPECT_EQ(node->find_field("ED")->width(), 1024);
    EXPECT_EQ(node->find_field("ED")->long_name(), "ED_long");
    EXPECT_EQ(node->find_field("ED")->flag_c(), 0xFF);
    EXPECT_EQ(node->area_size(1), 21);
    EXPECT_EQ(node->area_size(0), 6);

    // An object of a received class starts with each field's default text, so EU already reads
    // "kPa".
    ZCObjectImpl point(scheme->class_of_kind(32));
    char unit[16];
    ASSERT_EQ(point.get_string("EU", unit, sizeof unit), 0);
    EXPECT_STREQ(unit, "kPa") << "default text of a received field";
}

TEST(SchemaSchemeReply, ObjectRecordsOfAReceivedClass) {
    ReadChannel in(reply(plant_classes()));
    ZCSchemeReplyHead head;
    std::unique_ptr<ZCScheme> scheme;
    ASSERT_EQ(ZCSchemeReader::read_reply(in.buffer, head, scheme), 0);
    // 4-byte ID, "S1" plus 11 zeros up to offset 17, the 9-byte address plus 52 zeros up to offset
    // 78, then PO: 82 bytes, matching the class. As in the record tests, there is no leading kind
    // byte.
    Bytes server = cat({be32(7), {'S', '1'}, Bytes(11, 0), {'1', '2', '7', '.', '0', '.', '0', '.', '1'},
                        Bytes(52, 0), be32(5000)});
    ASSERT_EQ(server.size(), 82u);
    ReadChannel records(server);
    ZCObjectImpl entry(scheme->class_of_kind(kKindServer));
    ASSERT_EQ(entry.read_record(records.buffer, head.server_version), 0);
    char host[60];
    entry.get_string("IP", host, sizeof host);
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_EQ(entry.get_int("PO", nullptr), 5000);
    EXPECT_EQ(entry.id(), 7);
}

// 0xFFFFFFFE and 0x80000000 are negative as signed 32-bit counts. The last case announces two
// classes but sends one, so the reader runs into the end magic or out of data.
TEST(SchemaSchemeReply, CountsOutsideTheirCapsAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"negative class count", reply({}, 0xFFFFFFFE)},
        {"class count above the cap", reply({}, ZCSchemeReader::kMaxClasses + 1)},
        {"negative field count", reply({cat({be32(16), str16("N"), be32(0x80000000)})})},
        {"field count above the cap", reply({cat({be32(16), str16("N"), be32(ZCSchemeReader::kMaxFieldsPerClass + 1)})})},
        {"wrong end magic", reply({class_record(0, "Root", kRootFields)}, 0xFFFFFFFF, 0x10203041)},
        {"more classes announced than sent", reply({class_record(0, "Root", kRootFields)}, 2)},
    };
    for (const auto& c : cases) {
        ReadChannel in(c.bytes);
        ZCSchemeReplyHead head;
        std::unique_ptr<ZCScheme> scheme;
        EXPECT_NE(ZCSchemeReader::read_reply(in.buffer, head, scheme), 0) << c.what;
    }
}

// Changing the last byte of the leading magic makes read_reply return -1 and leaves scheme null.
TEST(SchemaSchemeReply, WrongHeadMagicFailsBeforeAnythingElse) {
    Bytes bytes = reply({});
    bytes[3] = 0x41;
    ReadChannel in(bytes);
    ZCSchemeReplyHead head;
    std::unique_ptr<ZCScheme> scheme;
    EXPECT_EQ(ZCSchemeReader::read_reply(in.buffer, head, scheme), -1);
    EXPECT_EQ(scheme, nullptr);
}

// Every strict prefix of a valid reply must fail. Once the 16 bytes of magic, 0 and the two
// versions are present, server_version is already stored.
TEST(SchemaSchemeReply, EveryTruncationFailsCleanly) {
    Bytes full = reply(plant_classes());
    for (size_t n = 0; n < full.size(); ++n) {
        ReadChannel in(Bytes(full.begin(), full.begin() + static_cast<long>(n)));
        ZCSchemeReplyHead head;
        std::unique_ptr<ZCScheme> scheme;
        ASSERT_NE(ZCSchemeReader::read_reply(in.buffer, head, scheme), 0) << n;
        if (n >= 16) {
            EXPECT_EQ(head.server_version, 0x30100) << "stored once the head was read";
        }
    }
}

// read_field decodes one record on its own. Area 7 is expected back as 1 and the byte field's
// width 9 as 1, while offset, editable flag and default text come through as sent.
TEST(SchemaSchemeReply, FieldRecordAlone) {
    ReadChannel in(field_record({"KZ", 7, ZCField::kByte, 3, 9, 0, "1"}));
    std::unique_ptr<ZCField> f;
    ASSERT_EQ(ZCSchemeReader::read_field(in.buffer, f), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->code(), "KZ");
    EXPECT_EQ(f->area(), 1);
    EXPECT_EQ(f->offset(), 3);
    EXPECT_EQ(f->width(), 1);
    EXPECT_TRUE(f->flag_a());
    EXPECT_EQ(f->editable(), 0);
    EXPECT_EQ(f->default_text(), "1");
}

}  // namespace
