// Object records on the wire, byte for byte, both sides of version 0x30000.
#include <gtest/gtest.h>

#include "schema_fixture.h"

using namespace schema_test;

namespace {

constexpr int32_t kOld = 0x20000;  // below the kind byte
constexpr int32_t kNew = 0x30000;  // from here on the kind byte leads

// Node class: ID @0, PN char(8) @4 (9 bytes with its terminator), ND @13;
// long text ED of width 10.
const Bytes kArea1 = {0x00, 0xA0, 0x00, 0x64,                                // ID
                      'N',  '1',  0,    0,    0, 0, 0, 0, 0,                 // PN
                      0x00, 0xA0, 0x00, 0x00};                               // ND

// ID 0x00A00064 and ND 0x00A00000 match the big-endian bytes of kArea1.
class SchemaRecordTest : public ::testing::Test {
protected:
    std::unique_ptr<ZCClass> cls = node_class();
    std::unique_ptr<ZCObjectImpl> node() {
        auto n = std::make_unique<ZCObjectImpl>(cls.get());
        n->set_id(0x00A00064);
        n->set_string("PN", "N1");
        n->set_int("ND", 0x00A00000, -1);
        return n;
    }
};

// From 0x30000 the record starts with the class kind (16 = 0x10), followed by area 1 and then each
// long text as a 16-bit length plus bytes.
TEST_F(SchemaRecordTest, WrittenFrom30000WithTheKindByte) {
    auto n = node();
    n->set_string("ED", "hi");
    WriteChannel out;
    ASSERT_EQ(n->write_record(out.buffer, kNew), 0);
    EXPECT_EQ(out.finish(), cat({{0x10}, kArea1, {0x00, 0x02, 'h', 'i'}}));
}

TEST_F(SchemaRecordTest, WrittenBelow30000WithoutTheKindByte) {
    auto n = node();
    WriteChannel out;
    ASSERT_EQ(n->write_record(out.buffer, kOld), 0);
    // No kind byte below 0x30000, and a null long text is written as length 0.
    EXPECT_EQ(out.finish(), cat({kArea1, {0x00, 0x00}})) << "a null text is length 0";
    WriteChannel later;
    ASSERT_EQ(n->write_record(later.buffer, 0x50001), 0);
    EXPECT_EQ(later.finish()[0], 0x10);
}

// The bytes read here begin at area 1, with no kind byte, for every version. The 3-byte blocks
// check that fields split across block borders still come out whole. Reading 0xCAFE right
// afterwards shows the record took exactly area 1 plus the text.
TEST_F(SchemaRecordTest, ReadBackBothVersions) {
    for (int32_t version : {kOld, kNew, 0x30200, 0x50001}) {
        for (size_t block : {size_t{65244}, size_t{3}}) {  // also split over blocks
            ReadChannel in(cat({kArea1, {0x00, 0x03, 'a', 'b', 'c'}, be32(0xCAFE)}), block);
            ZCObjectImpl n(cls.get());
            ASSERT_EQ(n.read_record(in.buffer, version), 0) << version;
            EXPECT_EQ(n.id(), 0x00A00064);
            EXPECT_EQ(n.name(), "N1");
            EXPECT_EQ(n.get_int("ND", nullptr), 0x00A00000);
            EXPECT_STREQ(n.long_text(0), "abc");
            uint32_t after = 0;
            ASSERT_EQ(in.buffer.read_u32(after), 0);
            EXPECT_EQ(after, 0xCAFEu) << "the record ends where its class says";
        }
    }
}

// Below 0x30000, a negative ID ends the record after its 4 bytes, and the object keeps its other
// fields.
TEST_F(SchemaRecordTest, OlderServerEndsTheRecordAfterANegativeId) {
    ReadChannel in(cat({{0xFF, 0xFF, 0xFF, 0xFE}, be32(0xCAFE)}));
    auto n = node();
    ASSERT_EQ(n->read_record(in.buffer, kOld), 0);
    EXPECT_EQ(n->id(), -2);
    EXPECT_EQ(n->name(), "N1") << "the rest of the record is untouched";
    uint32_t after = 0;
    ASSERT_EQ(in.buffer.read_u32(after), 0);
    EXPECT_EQ(after, 0xCAFEu);

    // From 0x30000 the full record follows: 4 ID bytes, the 13 remaining area-1 bytes (17 in all)
    // and a length of 0.
    ReadChannel newer(cat({{0xFF, 0xFF, 0xFF, 0xFE}, Bytes(13, 0), {0x00, 0x00}}));
    ZCObjectImpl m(cls.get());
    ASSERT_EQ(m.read_record(newer.buffer, kNew), 0) << "from 0x30000 the whole record follows";
    EXPECT_EQ(m.id(), -2);
    ASSERT_NE(m.long_text(0), nullptr) << "length 0 gives an empty text, not none";
    EXPECT_STREQ(m.long_text(0), "");
}

// Each case must return nonzero: length 11 over width 10, length 65535, 10 of the 17 area bytes, 2
// of 4 ID bytes, 1 of 5 promised text bytes, a single length byte, and no bytes at all.
TEST_F(SchemaRecordTest, MalformedRecordsAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t version;
    } cases[] = {
        {"text longer than its field", cat({kArea1, {0x00, 0x0B}, Bytes(11, 'x')}), kNew},
        {"text length at 65535", cat({kArea1, {0xFF, 0xFF}}), kNew},
        {"area cut short", Bytes(kArea1.begin(), kArea1.begin() + 10), kNew},
        {"id cut short", {0x00, 0x00}, kOld},
        {"text cut short", cat({kArea1, {0x00, 0x05, 'a'}}), kOld},
        {"length cut short", cat({kArea1, {0x00}}), kNew},
        {"nothing", {}, kNew},
    };
    for (const auto& c : cases) {
        ReadChannel in(c.bytes);
        ZCObjectImpl n(cls.get());
        EXPECT_NE(n.read_record(in.buffer, c.version), 0) << c.what;
    }
}

// A length equal to the width of 10 is the largest accepted.
TEST_F(SchemaRecordTest, TextOfExactlyTheWidthIsAccepted) {
    ReadChannel in(cat({kArea1, {0x00, 0x0A}, Bytes(10, 'y')}));
    ZCObjectImpl n(cls.get());
    ASSERT_EQ(n.read_record(in.buffer, kNew), 0);
    EXPECT_EQ(std::string(n.long_text(0)), std::string(10, 'y'));
}

// Area 1 of Tiny is one byte, too small for the 4-byte ID read first below 0x30000, so that read
// returns -1. From 0x30000 the byte simply fills BY and the ID stays 0.
TEST_F(SchemaRecordTest, ClassTooSmallForAnIdBelow30000) {
    ZCClass tiny(0x20000, "Tiny", 16);
    auto f = field("BY", 1, ZCField::kByte, 1);
    ASSERT_TRUE(tiny.add_field(f, true));
    ZCObjectImpl t(&tiny);
    ReadChannel in({0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(t.read_record(in.buffer, kOld), -1);
    ReadChannel newer({0x07});
    ASSERT_EQ(t.read_record(newer.buffer, kNew), 0);
    EXPECT_EQ(t.get_int("BY", nullptr), 7);
    EXPECT_EQ(t.id(), 0) << "no ID bytes";
}

TEST_F(SchemaRecordTest, RoundTripOfAPointWithEveryType) {
    auto pcls = point_class();
    ZCObjectImpl p(pcls.get());
    p.set_id(0x00200005);
    p.set_string("PN", "AI01");
    p.set_double("BV", -1.5);
    p.set_double("VD", 2.25);
    p.set_string("HX", "0102");
    p.set_string("DA", "-5");
    p.set_string("ED", "Description");
    p.set_string("AN", "Alias");
    WriteChannel out;
    ASSERT_EQ(p.write_record(out.buffer, 0x30200), 0);
    Bytes payload = out.finish();
    // 1 kind byte, area 1, then 2 + 11 for "Description" and 2 + 5 for "Alias".
    ASSERT_EQ(payload.size(), 1u + pcls->area_size(1) + 2 + 11 + 2 + 5);
    // The kind byte is dropped because read_record expects the record to begin at area 1.
    ReadChannel in(Bytes(payload.begin() + 1, payload.end()));
    ZCObjectImpl q(pcls.get());
    ASSERT_EQ(q.read_record(in.buffer, 0x30200), 0);
    EXPECT_EQ(q.compare(p), 0);
    EXPECT_STREQ(q.long_text(1), "Alias");
}

}  // namespace
