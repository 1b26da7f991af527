// Tree loading from a raw client: the scheme reply byte for byte, the server
// list and the databases in the forms each server version has, and one
// plant served by a cluster of two simulators.
#include <nlohmann/json.hpp>

#include "plant_fixture.h"

using namespace simtest;
using rawc::Bytes;

namespace {

// A request for the scheme. SchemeRequestMustHaveItsHead changes each of the three trailing
// values, or adds an item, and expects an error each time.
Bytes scheme_request() { return rawc::command(110, 0x20000000, 0, 1, 0); }

// A text as the protocol sends it: a 16-bit length followed by the bytes, with no terminator.
Bytes text16(const std::string& s) {
    Bytes b;
    rawc::put16(b, static_cast<uint16_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A field record: code, long name, area, type, offset, width, three flag
// bytes, default and extra texts.
Bytes field(const std::string& code, const std::string& name, uint32_t area, uint32_t type, uint32_t offset,
            uint32_t width, Bytes flags) {
    // Both the default text and the extra text are empty in these expected records.
    return cat({text16(code), text16(name), words({area, type, offset, width}), flags, text16(""), text16("")});
}

TEST(SimSchema, SchemeReplyHeadAndFirstClassByteForByte) {
    // Server 1, reporting version 0x40000, which then appears as the third word of the reply head.
    Sim sim(plant_config(small_plant(), 1, 0x40000));
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    Bytes reply = round_trip(*c, scheme_request());
    // The word after the 0 following the charset is the class count: 6 here, 5 without the
    // Database class, and 10 for the built-in plant.
    const Bytes head = cat({words({kMagic, 0, 0x00040000, 0x00030201}), text16("GBK"), words({0, 6})});
    const Bytes root_class = cat({
        words({0x0A00}), text16("Root"), words({2}),
        field("ID", "id", 1, 3, 0, 4, {1, 0, 1}),
        field("PN", "name", 1, 5, 4, 8, {1, 0, 1}),
    });
    Bytes expected_start = cat({head, root_class});
    // The 4 extra bytes are for the magic word that closes the reply.
    ASSERT_GE(reply.size(), expected_start.size() + 4);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<long>(expected_start.size())), expected_start);
    EXPECT_EQ(rawc::get32(reply, reply.size() - 4), kMagic);

    // The remaining classes: ids whose low byte is the kind, in plant order,
    // and the AX class's varchar carried with its long-text index as offset.
    Cursor r{reply, expected_start.size()};
    const std::pair<uint32_t, const char*> rest[] = {
        {0x0A01, "Database"}, {0x0A0F, "Server"}, {0x0A10, "Node"}, {0x0A11, "Link"}, {0x0A20, "AX"}};
    for (auto [id, name] : rest) {
        EXPECT_EQ(r.u32(), id);
        EXPECT_EQ(r.str(), name);
        uint32_t n = r.u32();
        for (uint32_t i = 0; i < n && !r.bad; ++i) {
            std::string code = r.str();
            r.str();
            uint32_t area = r.u32(), type = r.u32(), offset = r.u32(), width = r.u32();
            r.bytes(3);
            std::string def = r.str();
            r.str();
            if (code == "EX") {
                // Type 6 is the varchar; its offset field carries long-text index 0 rather than a
                // byte position.
                EXPECT_EQ((std::vector<uint32_t>{area, type, offset, width}), (std::vector<uint32_t>{1, 6, 0, 16}));
            }
            if (code == "DB") {
                // A class default is sent as text, so DB's 0.5 appears as "0.5".
                EXPECT_EQ(def, "0.5");
            }
        }
    }
    EXPECT_EQ(r.u32(), kMagic);
    EXPECT_TRUE(r.done());
    // Request statistics are keyed by the command together with the high byte of the request word.
    EXPECT_EQ((sim.server.stats().requests[{110, 0x20}]), 1);
}

TEST(SimSchema, SchemeRequestMustHaveItsHead) {
    Sim sim(plant_config(small_plant()));
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    for (const Bytes& bad : {rawc::command(110, 0x20000000, 0, 0, 0), rawc::command(110, 0x20000000, 1, 1, 0),
                             rawc::command(110, 0x20000000, 0, 1, 1, words({0}))})
        EXPECT_EQ(round_trip(*c, bad), error_reply());
    // After the three refused requests, the same connection still gets a proper scheme reply.
    EXPECT_EQ(rawc::get32(round_trip(*c, scheme_request()), 0), kMagic);
}

TEST(SimSchema, WithoutTheDatabaseClassDatabasesFollowTheRootClass) {
    zcsim::Config cfg = plant_config(small_plant());
    // With this switch set, the Database class is left out of the scheme, and databases are sent
    // in the Root class's layout.
    cfg.plant_switches.no_database_class = true;
    Sim sim(cfg);
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    Bytes scheme = round_trip(*c, scheme_request());
    // Offset 16 skips the head's four words, leaving the charset, the 0 and the class count to
    // read.
    Cursor r{scheme, 16};
    r.str();
    r.u32();
    EXPECT_EQ(r.u32(), 5u) << "five classes, no kind 1";
    Bytes dbs = round_trip(*c, rawc::command(110, 0x42000000, 1, 0, 1, words({1})));
    // One database in the root class's 13 bytes: ID and PN only.
    Bytes expected = words({kMagic, 0, 1});
    // The marker byte 1 is followed by the 4-byte id and PN's 8 bytes plus a terminator: 4 + 9 =
    // 13 bytes, the size of the root class's area.
    expected.push_back(1);
    rawc::put32(expected, kDb1);
    for (char ch : std::string("DB1\0\0\0\0\0\0", 9)) expected.push_back(static_cast<uint8_t>(ch));
    rawc::put32(expected, kMagic);
    EXPECT_EQ(dbs, expected);
}

// The server entry as the server class lays it out: ID, PN (8 + 1), IP
// (12 + 1), PO.
Bytes server_entry(uint32_t id, const std::string& name, const std::string& host, uint32_t port) {
    // The marker 15 matches the server class's kind. The entry totals 1 + 4 + 9 + 13 + 4 = 31
    // bytes.
    Bytes b = {15};
    rawc::put32(b, id);
    for (size_t i = 0; i < 9; ++i) b.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    for (size_t i = 0; i < 13; ++i) b.push_back(i < host.size() ? static_cast<uint8_t>(host[i]) : 0);
    rawc::put32(b, port);
    return b;
}

// The single item 0xFFFFFFFF, that is -1, asks for the whole server list.
Bytes server_list_request() { return rawc::command(110, 0x40000000, 0, 0, 1, words({0xFFFFFFFF})); }

TEST(SimSchema, ServerListNamesEveryServerWithItsPort) {
    zcsim::Config cfg = plant_config(small_plant());
    cfg.banner = false;
    // This sets the port announced for server 2; set_server_port later changes it while the server
    // is running.
    cfg.server_ports[2] = 7777;
    Sim sim(cfg);
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    Bytes expected = cat({words({kMagic, 0, 2}), server_entry(1, "S1", "127.0.0.1", sim.port()),
                          server_entry(2, "S2", "127.0.0.10", 7777), words({kMagic})});
    EXPECT_EQ(round_trip(*c, server_list_request()), expected);
    sim.server.set_server_port(2, 7778);
    // The offset 12 + 31 + 27 skips the three head words, the first 31-byte entry, and the 27
    // bytes of the second entry that come before its port.
    EXPECT_EQ(rawc::get32(round_trip(*c, server_list_request()), 12 + 31 + 27), 7778u);
    // Only the item -1 asks for the list.
    EXPECT_EQ(round_trip(*c, rawc::command(110, 0x40000000, 0, 0, 1, words({0}))), error_reply());
    EXPECT_EQ(round_trip(*c, rawc::command(110, 0x40000000, 0, 0, 0)), error_reply());
}

// The newer form names the server both in the request head and in the item.
Bytes databases_42(uint16_t server) { return rawc::command(110, 0x42000000, server, 0, 1, words({server})); }
// The older form names the server in the head only and sends the item 0.
Bytes databases_22(uint16_t server) { return rawc::command(110, 0x22000000, server, 0, 1, words({0})); }

// Which requests each server version answers: the server list and 0x42
// from 0x30200 on, the 0x22 database form below it.
TEST(SimSchema, DatabaseAndServerListFormsFollowTheServerVersion) {
    struct Case { uint32_t version; bool new_forms; };
    // The boundary is 0x30200: versions below it refuse the server list and the 0x42 form.
    const Case cases[] = {{0x30000, false}, {0x30100, false}, {0x30200, true}, {0x40000, true}, {0x50001, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.version);
        Sim sim(plant_config(small_plant(), 1, k.version));
        ASSERT_TRUE(sim.started);
        auto c = logged_in(sim.port());
        Bytes list = round_trip(*c, server_list_request());
        Bytes new_form = round_trip(*c, databases_42(1));
        Bytes old_form = round_trip(*c, databases_22(1));
        EXPECT_EQ(list == error_reply(), !k.new_forms);
        EXPECT_EQ(new_form == error_reply(), !k.new_forms);
        const Bytes& served = k.new_forms ? new_form : old_form;
        auto dbs = read_entries(served);
        ASSERT_EQ(dbs.size(), 1u);
        EXPECT_EQ(dbs[0].marker, 1);
        EXPECT_EQ(dbs[0].id, kDb1);
        EXPECT_EQ(dbs[0].name, "DB1");
        if (k.new_forms) {
            // From 0x30200 on, the 0x22 form is read as an object request and fails.
            EXPECT_EQ(old_form, error_reply()) << "an object request for id 0 with database 1";
        }
    }
}

TEST(SimSchema, EveryMemberListsTheDatabasesOfAnyServer) {
    Sim sim(plant_config(small_plant(), 1, 0x30200));
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    // Server 1 answers for server 2's databases from the shared model.
    auto dbs = read_entries(round_trip(*c, databases_42(2)));
    ASSERT_EQ(dbs.size(), 1u);
    EXPECT_EQ(dbs[0].name, "DB2");
    // A server the plant does not have gives an empty list, not an error.
    EXPECT_TRUE(read_entries(round_trip(*c, databases_42(9))).empty());
    EXPECT_EQ(round_trip(*c, rawc::command(110, 0x42000000, 1, 0, 1, words({2}))), error_reply())
        << "head and item name different servers";
}

// A client that matched the banner knows one server, id 0, and asks for
// its databases: each simulator answers with its own.
TEST(SimSchema, ServerZeroIsThisServerUnlessThePlantHasOne) {
    auto model = small_plant();
    for (uint32_t version : {0x30100u, 0x50001u}) {
        Sim one(plant_config(model, 1, version));
        Sim two(plant_config(model, 2, version));
        ASSERT_TRUE(one.started && two.started);
        auto c1 = logged_in(one.port());
        auto c2 = logged_in(two.port());
        // Each version gets the request form it answers, following the boundary in the previous
        // test.
        Bytes ask = version >= 0x30200 ? databases_42(0) : databases_22(0);
        EXPECT_EQ(read_entries(round_trip(*c1, ask))[0].name, "DB1");
        EXPECT_EQ(read_entries(round_trip(*c2, ask))[0].name, "DB2");
    }
    nlohmann::json j = nlohmann::json::parse(small_plant_json());
    // Once the plant has its own server 0, the id 0 means that server and no longer the answering
    // simulator.
    j["servers"][1]["id"] = 0;
    j["databases"][1]["server"] = 0;
    std::string error;
    Sim one(plant_config(zcsim::load_plant_text(j.dump(), error), 1));
    ASSERT_TRUE(one.started) << error;
    auto c = logged_in(one.port());
    EXPECT_EQ(read_entries(round_trip(*c, databases_42(0)))[0].name, "DB2") << "the plant's own server 0";
}

TEST(SimSchema, BuiltInPlantServesATree) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    auto c = logged_in(sim.port());
    Bytes scheme = round_trip(*c, scheme_request());
    Cursor r{scheme, 16};
    r.str();
    r.u32();
    // Ten classes, one for each kind the built-in plant defines.
    EXPECT_EQ(r.u32(), 10u);
    Bytes dbs = round_trip(*c, databases_42(1));
    // The third word is the entry count: server 1 holds two databases in the built-in plant.
    EXPECT_EQ(rawc::get32(dbs, 8), 2u);
    auto model = sim.server.plant();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->server(1)->port, sim.port()) << "its own entry announces the port it listens on";
}

// Two simulators serving one plant model: both list both servers with their
// real ports, and each answers for the points it holds only.
TEST(SimSchema, TwoSimulatorsFormACluster) {
    auto model = small_plant();
    Sim one(plant_config(model, 1));
    Sim two(plant_config(model, 2));
    ASSERT_TRUE(one.started && two.started);
    auto c1 = logged_in(one.port());
    auto c2 = logged_in(two.port());
    Bytes expected = cat({words({kMagic, 0, 2}), server_entry(1, "S1", "127.0.0.1", one.port()),
                          server_entry(2, "S2", "127.0.0.10", two.port()), words({kMagic})});
    EXPECT_EQ(round_trip(*c1, server_list_request()), expected);
    EXPECT_EQ(round_trip(*c2, server_list_request()), expected);
    Bytes ask_p2 = rawc::command(110, 0x22000000, 2, 0, 1, words({kP2}));
    // P2 is held by server 2, so server 1 answers with kErrNotFound in that entry.
    EXPECT_EQ(read_entries(round_trip(*c1, ask_p2))[0].code, zcsim::kErrNotFound);
    EXPECT_EQ(read_entries(round_trip(*c2, ask_p2))[0].name, "P2");
    // A node created through the second is listed by the first.
    Bytes insert = rawc::command(130, 0x22000000, 2, 1, 1, node_record(0, "N9", kDb2, ""));
    EXPECT_EQ(read_entries(round_trip(*c2, insert))[0].name, "N9");
    auto nodes = read_entries(round_trip(*c1, children_request(kDb2)));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].name, "N9");
}

}  // namespace
