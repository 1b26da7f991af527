// Object modifications from a raw client: what each command does to the
// tree, databases through 0x43 and (on older servers) 0x22, the version and
// holder rules, and malformed records.
#include <set>
#include <thread>

#include "plant_fixture.h"

using namespace simtest;
using rawc::Bytes;

namespace {

// Tests object modifications sent from a raw client: insert (130), change by id or name (120),
// delete (140), insert-if-missing through the query form (110) and 150, which changes or inserts.
// Every request goes through modify(), which joins the items into one command with by-name flag 1
// and the item count. ModifyTest gives each test a Served whose ask() returns one reply. Results
// are read back with read_entries and children_request, so the tree is checked and not just the
// reply. The tests also cover which kind byte databases and nodes take per server version, the
// holder rule, malformed records, and concurrent inserts.
Bytes modify(uint32_t command, uint8_t kind, uint16_t db, std::initializer_list<Bytes> items) {
    Bytes all;
    for (const Bytes& i : items) all.insert(all.end(), i.begin(), i.end());
    // The kind goes into the top byte of the second head word, so 0x22 becomes 0x22000000. The
    // item count is the number of items, not of bytes.
    return rawc::command(command, static_cast<uint32_t>(kind) << 24, db, 1, static_cast<uint32_t>(items.size()), all);
}

std::vector<std::string> names_of(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.name);
    return out;
}

struct ModifyTest : testing::Test, Served {};

TEST_F(ModifyTest, InsertedNodeIsListedAndADeletedOneIsGone) {
    Bytes reply = ask(modify(130, 0x22, 1, {node_record(0, "N7", kDb1, "new one")}));
    // The stored node: the next number of DB1 (after N3's 9), ND = DB1.
    Bytes expected = words({kMagic, 0, 1});
    expected.push_back(16);
    // The name field is 9 bytes, zero-padded. The long text is a 16-bit length, here 7, followed
    // by its bytes with no terminator.
    for (const Bytes& part : {words({kDb1 | 10}), Bytes{'N', '7', 0, 0, 0, 0, 0, 0, 0}, words({kDb1}),
                              Bytes{0, 7, 'n', 'e', 'w', ' ', 'o', 'n', 'e'}, words({kMagic})})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(reply, expected);
    EXPECT_EQ(names_of(read_entries(ask(children_request(kDb1)))), (std::vector<std::string>{"N1", "N3", "N7"}));

    Bytes deleted = ask(modify(140, 0x22, 1, {name_items({"DB1.N7"})}));
    // A successful delete answers with only the marker 16 between the head, here with count 1, and
    // the closing magic.
    EXPECT_EQ(deleted, (Bytes{0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0, 0, 0, 0, 1, 16, 0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(names_of(read_entries(ask(children_request(kDb1)))), (std::vector<std::string>{"N1", "N3"}));
}

TEST_F(ModifyTest, DeleteRepliesCarryMarkersOnly) {
    ask(modify(130, 0x22, 1, {node_record(0, "N7", kDb1, "")}));
    // The second delete of N7 finds nothing and gets 0xFF with kErrNotFound. The first and third
    // entries carry only their marker, as the expected bytes below show.
    Bytes reply = ask(modify(140, 0x22, 1, {name_items({"DB1.N7"}), name_items({"DB1.N7"}), name_items({"DB1.N1"})}));
    Bytes expected = words({kMagic, 0, 3});
    expected.push_back(16);
    expected.push_back(0xFF);
    rawc::put32(expected, static_cast<uint32_t>(zcsim::kErrNotFound));
    expected.push_back(16);
    rawc::put32(expected, kMagic);
    EXPECT_EQ(reply, expected);
    EXPECT_EQ(names_of(read_entries(ask(children_request(kDb1)))), (std::vector<std::string>{"N3"}));
    EXPECT_EQ(read_entries(ask(rawc::command(110, 0x22000000, 1, 0, 1, words({kP1}))))[0].code, zcsim::kErrNotFound)
        << "N1's point went with it";
}

// What each command does with a record whose name exists (N1) or not (NEW).
TEST(SimModify, EachCommandOnAnExistingAndANewName) {
    struct Case {
        uint32_t command;
        int32_t id_sent;
        const char* name;
        int32_t code;       // 0: accepted
        int32_t id_back;    // the stored object's id
        const char* desc_back;
    };
    const Case cases[] = {
        {110, 0, "N1", 0, kN1, "first"},           // there: the stored object, unchanged
        {110, 0, "NEW", 0, kDb1 | 10, "sent"},     // not there: inserted
        {130, 0, "N1", zcsim::kErrExists, 0, ""},
        {130, 0, "NEW", 0, kDb1 | 10, "sent"},
        {120, kN1, "N1R", 0, kN1, "sent"},         // by id: renamed and changed
        {120, 0, "N1", 0, kN1, "sent"},            // by name
        {120, 0, "NEW", zcsim::kErrNotFound, 0, ""},
        {150, 0, "N1", 0, kN1, "sent"},
        {150, 0, "NEW", 0, kDb1 | 10, "sent"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.command << " " << k.name);
        Served t;
        // A fresh Served per case keeps earlier inserts and renames from shifting the ids the
        // later cases expect.
        auto e = read_entries(t.ask(modify(k.command, 0x22, 1, {node_record(k.id_sent, k.name, kDb1, "sent")})));
        ASSERT_EQ(e.size(), 1u);
        if (k.code != 0) {
            EXPECT_EQ(e[0].code, k.code);
            continue;
        }
        EXPECT_EQ(e[0].marker, 16);
        EXPECT_EQ(e[0].id, k.id_back);
        EXPECT_EQ(e[0].long_text, k.desc_back);
        auto listed = read_entries(t.ask(children_request(kDb1)));
        bool found = false;
        for (const Entry& n : listed) found |= n.id == k.id_back && n.long_text == k.desc_back;
        EXPECT_TRUE(found) << "the tree holds what the reply said";
    }
}

TEST_F(ModifyTest, TheQueryFormCarriesRecordsInsteadOfNames) {
    // 110/0x22 with by-name flag 1 is a lookup by name when the first item
    // starts with a name's length, a modification when with a kind byte.
    auto e = read_entries(ask(modify(110, 0x22, 1, {node_record(0, "N8", kDb1, "")})));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].id, kDb1 | 10);
    // The node the query form inserted can then be found by its full name with a plain lookup.
    EXPECT_EQ(read_entries(ask(rawc::command(110, 0x22000000, 1, 1, 1, name_items({"DB1.N8"}))))[0].id, kDb1 | 10);
}

TEST_F(ModifyTest, OnlyTheHolderChangesNodesAndPoints) {
    // DB2 is held by the other server, so an insert there is refused as not found. A delete gets
    // 0xFF at byte 12, the first entry's marker after the 12-byte head.
    auto e = read_entries(ask(modify(130, 0x22, 2, {node_record(0, "N9", kDb2, "")})));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].code, zcsim::kErrNotFound);
    Bytes reply = ask(modify(140, 0x22, 2, {name_items({"DB2.N2"})}));
    EXPECT_EQ(reply[12], 0xFF);
    EXPECT_EQ(names_of(read_entries(ask(children_request(kDb2)))), (std::vector<std::string>{"N2"}));
}

Bytes databases_42(uint16_t server) { return rawc::command(110, 0x42000000, server, 0, 1, words({server})); }

TEST_F(ModifyTest, DatabasesThroughKind43) {
    auto e = read_entries(ask(modify(130, 0x43, 0xFFFF, {database_record(0, "DB3")})));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].marker, 1);
    // The database number sits in the id's top 11 bits, so DB3 is 3 << 21.
    EXPECT_EQ(e[0].id, 3 << 21) << "the next database number";
    EXPECT_EQ(names_of(read_entries(ask(databases_42(1)))), (std::vector<std::string>{"DB1", "DB3"}));
    // Nodes do not go through 0x43, nor databases through 0x22 from 0x30200 on.
    EXPECT_EQ(read_entries(ask(modify(130, 0x43, 1, {node_record(0, "NX", kDb1, "")})))[0].code, zcsim::kErrInvalid);
    EXPECT_EQ(read_entries(ask(modify(130, 0x22, 0xFFFF, {database_record(0, "DB4")})))[0].code, zcsim::kErrInvalid);
    Bytes gone = ask(modify(140, 0x43, 1, {name_items({"DB3"})}));
    // A database delete answers with marker 1, where a node delete answers with 16.
    EXPECT_EQ(gone, (Bytes{0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(names_of(read_entries(ask(databases_42(1)))), (std::vector<std::string>{"DB1"}));
}

TEST(SimModify, ModificationFormsFollowTheServerVersion) {
    {
        Served old({}, 0x30100);
        // Below 0x30200, kind 0x43 is not a modification form, and the whole request gets the
        // error reply.
        EXPECT_EQ(old.ask(modify(130, 0x43, 0xFFFF, {database_record(0, "DB3")})), error_reply());
        auto e = read_entries(old.ask(modify(130, 0x22, 0xFFFF, {database_record(0, "DB3")})));
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].id, 3 << 21) << "databases go through 0x22 below 0x30200";
    }
    {
        // Below 0x30000 records come without their kind byte: refused.
        Served older({}, 0x20000);
        EXPECT_EQ(older.ask(modify(130, 0x22, 1, {node_record(0, "N7", kDb1, "")})), error_reply());
        // The refused insert leaves DB1 with its two nodes.
        EXPECT_EQ(read_entries(older.ask(children_request(kDb1))).size(), 2u);
    }
}

TEST_F(ModifyTest, MalformedRecordsAreRefusedAndTheConnectionGoesOn) {
    Bytes short_record = node_record(0, "N7", kDb1, "");
    short_record.resize(10);
    // ED holds 20 characters, so 21 overflows by one.
    Bytes long_text = node_record(0, "N7", kDb1, std::string(21, 'x'));  // ED holds 20
    Bytes unknown_kind = node_record(0, "N7", kDb1, "");
    unknown_kind[0] = 99;
    for (const Bytes& item : {short_record, long_text, unknown_kind}) {
        // Each bad item refuses the whole request, yet the next request on the same connection is
        // answered and DB1 is unchanged.
        EXPECT_EQ(ask(modify(130, 0x22, 1, {item})), error_reply());
        EXPECT_EQ(names_of(read_entries(ask(children_request(kDb1)))), (std::vector<std::string>{"N1", "N3"}));
    }
    EXPECT_EQ(ask(rawc::command(130, 0x22000000, 1, 0, 1, node_record(0, "N7", kDb1, ""))), error_reply())
        << "by-name flag 0";
}

}  // namespace

namespace {

// Clients on several connections inserting at once all get their nodes,
// each with an id of its own.
TEST(SimModify, ClientsInsertingAtOnceGetDistinctIds) {
    Sim sim(plant_config(small_plant()));
    ASSERT_TRUE(sim.started);
    constexpr int kClients = 4, kEach = 10;
    std::vector<std::vector<int32_t>> ids(kClients);
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t) {
        // Each thread uses its own connection and writes only ids[t], so the vectors are never
        // shared between threads until after join.
        threads.emplace_back([&, t] {
            auto c = logged_in(sim.port());
            for (int i = 0; i < kEach; ++i) {
                std::string name = "C" + std::to_string(t) + "_" + std::to_string(i);
                auto e = read_entries(round_trip(*c, modify(130, 0x22, 1, {node_record(0, name, kDb1, "")})));
                // Only accepted inserts (marker 16) are kept, so any refused insert makes the
                // count below fall short.
                if (e.size() == 1 && e[0].marker == 16) ids[t].push_back(e[0].id);
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<int32_t> all;
    for (const auto& v : ids) all.insert(v.begin(), v.end());
    // 4 clients times 10 inserts: 40 distinct ids mean no two concurrent inserts were given the
    // same number.
    EXPECT_EQ(all.size(), static_cast<size_t>(kClients * kEach));
    auto c = logged_in(sim.port());
    // DB1 starts with N1 and N3, so it must now list 2 + 40 = 42 nodes.
    EXPECT_EQ(read_entries(round_trip(*c, children_request(kDb1))).size(), 2u + kClients * kEach);
}

}  // namespace
