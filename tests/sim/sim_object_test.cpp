// Objects from a raw client: children and id-name lists (with the marker
// switches), objects by id and by name, ids by name, the record of a point
// byte for byte, and requests whose items do not add up.
#include "plant_fixture.h"

using namespace simtest;
using rawc::Bytes;

namespace {

struct ObjectsTest : testing::Test, Served {};

// P1 in the AX class: ID, PN "P1" (8 + 1), ND = N1, RT 0, BV -2.5f, EU "bar"
// (4 + 1), DB 0.25, then the long text EX "a,b".
const Bytes kP1Record = {
    0x00, 0x20, 0x00, 0x02,
    0x50, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x20, 0x00, 0x01,
    0x00,
    0xC0, 0x20, 0x00, 0x00,
    0x62, 0x61, 0x72, 0x00, 0x00,
    0x3F, 0xD0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x03, 0x61, 0x2C, 0x62,
};

Bytes one_object_reply(const Bytes& record, uint8_t kind) {
    Bytes b = words({kMagic, 0, 1});
    b.push_back(kind);
    b.insert(b.end(), record.begin(), record.end());
    rawc::put32(b, kMagic);
    return b;
}

TEST(SimObjects, PointRecordByteForByteAtEveryVersion) {
    for (uint32_t version : {0x30000u, 0x30100u, 0x30200u, 0x40000u, 0x50001u}) {
        SCOPED_TRACE(testing::Message() << std::hex << version);
        Served t({}, version);
        const Bytes expected = one_object_reply(kP1Record, 0x20);
        EXPECT_EQ(t.ask(rawc::command(110, 0x22000000, 1, 0, 1, words({kP1}))), expected);
        EXPECT_EQ(t.ask(rawc::command(110, 0x22000000, 1, 1, 1, name_items({"DB1.N1.P1"}))), expected);
    }
}

TEST_F(ObjectsTest, ObjectsByIdAndNameAnswerEachEntry) {
    Bytes by_id = ask(rawc::command(110, 0x22000000, 1, 0, 5, words({kP1, 0x00200077, kP2, kN1, kDb1})));
    Bytes by_name = ask(rawc::command(110, 0x22000000, 1, 1, 5,
                                      name_items({"DB1.N1.P1", "DB1.N1.NOPE", "DB2.N2.P2", "DB1.N1", "DB1"})));
    for (const Bytes& reply : {by_id, by_name}) {
        auto e = read_entries(reply);
        ASSERT_EQ(e.size(), 5u);
        EXPECT_EQ(e[0].marker, 0x20);
        EXPECT_EQ(e[0].long_text, "a,b");
        EXPECT_EQ(e[1].marker, 0xFF);
        EXPECT_EQ(e[1].code, zcsim::kErrNotFound);
        EXPECT_EQ(e[2].code, zcsim::kErrNotFound) << "held by the other server";
        EXPECT_EQ(e[3].marker, 16);
        EXPECT_EQ(e[3].name, "N1");
        EXPECT_EQ(e[3].long_text, "first");
        EXPECT_EQ(e[4].marker, 1);
        EXPECT_EQ(e[4].id, kDb1);
    }
}

TEST_F(ObjectsTest, IdsByName) {
    Bytes reply = ask(rawc::command(110, 0x21000000, 1, 1, 4, name_items({"DB1.N1.P1", "DB1.X", "DB2.N2.P2", "DB1.N1"})));
    EXPECT_EQ(reply, words({kMagic, 0, 4, kP1, 0xFFFFFFFF, 0xFFFFFFFF, kN1, kMagic}));
    EXPECT_EQ(ask(rawc::command(110, 0x21000000, 1, 1, 0)), words({kMagic, 0, 0, kMagic}));
}

// The head's database field is the first item's: the id's top 11 bits, or
// the number of the database a name starts with (0xFFFF from a client
// without a server list).
TEST_F(ObjectsTest, DatabaseFieldMustMatchTheFirstItem) {
    EXPECT_EQ(ask(rawc::command(110, 0x22000000, 2, 0, 1, words({kP1}))), error_reply());
    EXPECT_EQ(ask(rawc::command(110, 0x22000000, 2, 1, 1, name_items({"DB1.N1.P1"}))), error_reply());
    EXPECT_EQ(ask(rawc::command(110, 0x21000000, 2, 1, 1, name_items({"DB1.N1.P1"}))), error_reply());
    EXPECT_EQ(read_entries(ask(rawc::command(110, 0x22000000, 0xFFFF, 1, 1, name_items({"DB1.N1.P1"}))))[0].id, kP1);
    EXPECT_EQ(ask(rawc::command(110, 0x25000000, 2, 0, 1, words({kN1}))), error_reply());
}

TEST_F(ObjectsTest, ChildrenOfRootDatabaseAndNode) {
    auto dbs = read_entries(ask(children_request(zcsim::kRootId)));
    ASSERT_EQ(dbs.size(), 2u);
    EXPECT_EQ(dbs[0].name, "DB1");
    EXPECT_EQ(dbs[1].marker, 1);
    EXPECT_EQ(dbs[1].name, "DB2");
    auto nodes = read_entries(ask(children_request(kDb1)));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].id, kN1);
    EXPECT_EQ(nodes[0].long_text, "first");
    EXPECT_EQ(nodes[1].id, kN3);
    EXPECT_EQ(nodes[1].long_text, "");
    auto points = read_entries(ask(children_request(kN1)));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].marker, 0x20);
    EXPECT_TRUE(read_entries(ask(children_request(kP1))).empty());
    EXPECT_EQ(read_entries(ask(children_request(kDb2))).size(), 1u) << "nodes of any server's database";
    EXPECT_EQ(ask(children_request(kN2)), error_reply()) << "points held by the other server";
    EXPECT_EQ(ask(children_request(0x00200077)), error_reply());
}

TEST(SimObjects, ChildListsCarryTheSwitchedMarkers) {
    zcsim::PlantSwitches sw;
    sw.child_kind17 = true;
    sw.child_code255 = true;
    Served t(sw);
    auto e = read_entries(t.ask(children_request(kDb1)));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].marker, 17);
    EXPECT_EQ(e[0].name, "LINK");
    EXPECT_EQ(e[1].id, kN1);
    EXPECT_EQ(e[2].marker, 0xFF);
    EXPECT_EQ(e[2].code, zcsim::kErrNotFound);
    EXPECT_EQ(e[3].id, kN3);
    EXPECT_EQ(read_entries(t.ask(children_request(zcsim::kRootId))).size(), 2u) << "the root's list stays plain";
    auto empty = read_entries(t.ask(children_request(kP1)));
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[1].marker, 0xFF);
}

Bytes idname(int32_t id, const std::string& name) {
    Bytes b = words({static_cast<uint32_t>(id)});
    Bytes n = name_items({name});
    b.insert(b.end(), n.begin(), n.end());
    return b;
}

TEST(SimObjects, IdNameListsByteForByte) {
    for (bool negative : {false, true}) {
        zcsim::PlantSwitches sw;
        sw.idname_negative = negative;
        Served t(sw);
        Bytes expected = words({kMagic, 0, negative ? 3u : 2u});
        for (const Bytes& part : {idname(kN1, "N1"), negative ? words({0xFFFFFFFF}) : Bytes{}, idname(kN3, "N3"),
                                  words({kMagic})})
            expected.insert(expected.end(), part.begin(), part.end());
        EXPECT_EQ(t.ask(children_request(kDb1, 0x24)), expected);
    }
}

// Items that run past the request's message are refused without waiting
// for more, and the connection goes on.
TEST_F(ObjectsTest, ItemsThatDoNotAddUpAreRefused) {
    Bytes short_name = rawc::command(110, 0x22000000, 1, 1, 1, Bytes{0x00, 0x20, 'D', 'B'});
    const Bytes bad[] = {
        rawc::command(110, 0x25000000, 1, 0, 1),                             // no item
        rawc::command(110, 0x25000000, 1, 0, 2, words({kDb1, kDb1})),        // two parents
        rawc::command(110, 0x22000000, 1, 0, 0xFFFFFFFF, words({kP1})),      // count far beyond the items
        short_name,
        rawc::command(110, 0x21000000, 1, 1, 1, Bytes{0x7F, 0xFF}),          // name longer than any
        rawc::command(110, 0x22000000, 1, 2, 1, words({kP1})),               // unknown by-name flag
        rawc::command(110, 0x24000000, 1, 1, 1, words({kDb1})),
    };
    for (const Bytes& request : bad) {
        EXPECT_EQ(ask(request), error_reply());
        EXPECT_EQ(read_entries(ask(children_request(kN1))).size(), 1u);
    }
}

}  // namespace
