// The plant: the built-in default is complete and matches its JSON file;
// faulty plants are refused with a message naming the place; the live model
// keeps its tree consistent under modification, also from many threads.
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "plant_fixture.h"

using namespace simtest;
using zcsim::ObjectRec;
using zcsim::PlantModel;

namespace {

// The embedded plant text must equal the file under sim/plants byte for byte, and the parsed plant
// must have the classes, fields, servers and point tree that the other tests and clients depend
// on.
TEST(SimPlant, BuiltInPlantIsTheShippedFileAndComplete) {
    // Opened in binary mode so that the comparison sees the file's exact bytes, line endings
    // included.
    std::ifstream in(std::string(ZC_SOURCE_DIR) + "/sim/plants/default_plant.json", std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str(), zcsim::default_plant_json());

    auto model = zcsim::default_plant();
    ASSERT_TRUE(model);
    const zcsim::Scheme& s = model->scheme();
    // Every class kind the plant must define; a missing kind is reported by its number through the
    // streamed message.
    for (int kind : {0, 1, 15, 16, 17, 32, 33, 34, 35, 36}) EXPECT_TRUE(s.by_kind(kind)) << kind;
    for (const char* code : {"ID", "PN", "ND", "RT", "ED", "EU", "BV", "TV", "LL", "HL", "DB", "KZ", "AR", "AN", "GN"})
        EXPECT_TRUE(s.by_kind(32)->find(code)) << code;
    EXPECT_TRUE(s.by_kind(15)->find("IP") && s.by_kind(15)->find("PO"));
    bool long_text = false;
    // At least one field in some class must be of the varchar type, so that long-text handling is
    // exercised by the default plant.
    for (const auto& c : s.classes)
        for (const auto& f : c.fields) long_text |= f.type == zcsim::kTypeVarchar;
    EXPECT_TRUE(long_text);

    auto servers = model->servers();
    ASSERT_GE(servers.size(), 2u);
    std::set<int> types;
    int points = 0;
    // -1 is passed in place of a server id, and each database found this way must name a server
    // that the model knows.
    for (const auto& db : model->databases(-1)) {
        EXPECT_TRUE(model->server(db.server)) << db.name;
        for (const auto& node : model->children(db.id)) {
            EXPECT_EQ(node.kind, zcsim::kKindNode);
            for (const auto& p : model->children(node.id)) {
                ++points;
                types.insert(p.kind - 32);
                EXPECT_TRUE(p.signal) << p.name;
                // GN must be the dotted path database.node.point, for example "DB1.N1.P1" for
                // point P1 under node N1 of DB1.
                EXPECT_EQ(std::get<std::string>(p.fields.at("GN")), db.name + "." + node.name + "." + p.name);
                // The bits from 21 upward hold the database number; for example, database 3 has id
                // 3 << 21, and every object inside it keeps those same high bits.
                EXPECT_EQ(p.id >> 21, db.id >> 21) << "ids carry their database's number";
            }
        }
    }
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_GE(points, 25);
    // Each of the first two servers must hold at least one database, so neither server in the
    // cluster is empty.
    for (int server : {servers[0].id, servers[1].id}) EXPECT_FALSE(model->databases(server).empty());
}

// Area 1 fields are packed one after another, and a text takes its width plus one byte: PN at 4
// with width 8 ends at 13, where ND starts; EU at 22 with width 4 ends at 27, where DB starts.
// DB's 8 bytes then bring area 1 to 35.
TEST(SimPlant, ClassesAreLaidOutAsAClientLaysThemOut) {
    auto model = small_plant();
    ASSERT_TRUE(model);
    const zcsim::ClassDef* ax = model->scheme().by_kind(32);
    ASSERT_TRUE(ax);
    struct Want { const char* code; int32_t area, offset, width; };
    // AV is the only area 0 field shown, so area 0 is 4 bytes. EX is the varchar, and its offset 0
    // is its index among the class's long texts rather than a byte position, which is why
    // long_texts is 1.
    const Want wants[] = {{"ID", 1, 0, 4}, {"PN", 1, 4, 8}, {"ND", 1, 13, 4}, {"RT", 1, 17, 1},
                          {"BV", 1, 18, 4}, {"EU", 1, 22, 4}, {"DB", 1, 27, 8}, {"AV", 0, 0, 4},
                          {"EX", 1, 0, 16}};
    for (const Want& w : wants) {
        const zcsim::FieldDef* f = ax->find(w.code);
        ASSERT_TRUE(f) << w.code;
        EXPECT_EQ(f->area, w.area) << w.code;
        EXPECT_EQ(f->offset, w.offset) << w.code;
        EXPECT_EQ(f->width, w.width) << w.code;
    }
    EXPECT_EQ(ax->area_size[1], 35);
    EXPECT_EQ(ax->area_size[0], 4);
    EXPECT_EQ(ax->long_texts, 1);
    auto p1 = model->find(kP1);
    ASSERT_TRUE(p1);
    // P1 sets DB itself, while P2 sets nothing and so receives the class default of 0.5.
    EXPECT_EQ(std::get<double>(p1->fields.at("DB")), 0.25) << "given value over the default";
    auto p2 = model->find(kP2);
    ASSERT_TRUE(p2);
    EXPECT_EQ(std::get<double>(p2->fields.at("DB")), 0.5) << "the class default";
    EXPECT_EQ(p1->signal->kind, "sine");
    EXPECT_EQ(p1->signal->params.at("period"), 60);
}

// Each case changes the small plant in one place; the message names it.
TEST(SimPlant, FaultyPlantsAreRefusedWithAMessage) {
    using nlohmann::json;
    // Parsed once; every case edits its own copy, so the cases never affect each other.
    const json base = json::parse(small_plant_json());
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        const char* message;
    };
    // The indexes refer to positions in small_plant_json, so if that fixture's classes or fields
    // are reordered, each edit lands on a different entry and the expected text may no longer
    // appear.
    const Case cases[] = {
        {"char wider than 60", [](json& j) { j["scheme"]["classes"][2]["fields"][2]["width"] = 100; }, "width"},
        {"varchar outside area 1", [](json& j) { j["scheme"]["classes"][3]["fields"][3]["area"] = 0; }, "area 1"},
        {"int with width 2", [](json& j) { j["scheme"]["classes"][1]["fields"][2]["width"] = 2; }, "4 bytes"},
        {"field code twice", [](json& j) { j["scheme"]["classes"][1]["fields"][2]["code"] = "PN"; }, "used twice"},
        {"unknown type", [](json& j) { j["scheme"]["classes"][1]["fields"][2]["type"] = "long"; }, "long"},
        {"class without ID", [](json& j) { j["scheme"]["classes"][1]["fields"][0]["code"] = "IX"; }, "\"ID\""},
        {"no root class", [](json& j) { j["scheme"]["classes"].erase(0); }, "kind 0"},
        {"kind twice", [](json& j) { j["scheme"]["classes"][1]["kind"] = 16; j["scheme"]["classes"][1]["id"] = 16; }, "kind 16"},
        {"class id not its kind", [](json& j) { j["scheme"]["classes"][1]["id"] = "0x0A02"; }, "low byte"},
        {"offset overlapping", [](json& j) { j["scheme"]["classes"][1]["fields"][2]["offset"] = 8; }, "overlaps"},
        {"misspelt key", [](json& j) { j["servers"][0]["prot"] = 1; }, "servers[0]: unknown key \"prot\""},
        {"unknown server", [](json& j) { j["databases"][1]["server"] = 9; }, "databases[1]: no server with id 9"},
        {"database number 0", [](json& j) { j["databases"][0]["number"] = 0; }, "databases[0].number"},
        {"database number twice", [](json& j) { j["databases"][1]["number"] = 1; }, "used twice"},
        {"lower-case name", [](json& j) { j["databases"][0]["nodes"][0]["name"] = "n1"; }, "upper case"},
        {"name with a dot", [](json& j) { j["databases"][0]["name"] = "D.1"; }, "no '.'"},
        {"name too long", [](json& j) { j["databases"][0]["name"] = "DATABASE1"; }, "longer than 8"},
        {"point type", [](json& j) { j["databases"][0]["nodes"][0]["points"][0]["type"] = "XX"; }, "AX, DX"},
        {"point class missing", [](json& j) { j["databases"][0]["nodes"][0]["points"][0]["type"] = "R8"; }, "kind 36"},
        {"field not in class", [](json& j) { j["databases"][0]["nodes"][0]["points"][0]["range"] = {0, 1}; }, "no field \"TV\""},
        {"text too long", [](json& j) { j["databases"][0]["nodes"][0]["points"][0]["unit"] = "kg/s2"; }, "4 bytes"},
        {"number for a text", [](json& j) { j["databases"][0]["nodes"][0]["points"][0]["unit"] = 5; }, "expected a text"},
        {"identity field given", [](json& j) { j["databases"][0]["nodes"][0]["fields"] = {{"ND", 3}}; }, "comes from the tree"},
        {"number taken", [](json& j) { j["databases"][0]["nodes"][1]["number"] = 2; }, "number 2 is taken in DB1"},
        {"signal kind", [](json& j) { j["databases"][0]["nodes"][0]["points"][0]["signal"] = {{"kind", "saw"}}; }, "saw"},
        {"signal without period", [](json& j) { j["databases"][0]["nodes"][0]["points"][0]["signal"].erase("period"); }, "needs \"period\""},
        {"no servers", [](json& j) { j["servers"] = json::array(); j["databases"] = json::array(); }, "at least one server"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        json j = base;
        k.change(j);
        std::string error;
        // The loader must refuse the text and also place the reason in error, not just return an
        // empty result.
        EXPECT_FALSE(zcsim::load_plant_text(j.dump(), error));
        EXPECT_NE(error.find(k.message), std::string::npos) << error;
        // rfind with position 0 tests for a prefix: every plant error must begin with "plant: ".
        EXPECT_EQ(error.rfind("plant: ", 0), 0u) << error;
    }
}

// Input that is not a plant object at all is refused by the same loader, with a message about the
// JSON rather than about a field.
TEST(SimPlant, TextThatIsNotAPlantIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "not valid JSON"},
        {"{\"scheme\": ", "not valid JSON"},
        {"[1, 2]", "expected an object"},
        {"{}", "missing \"scheme\""},
        {"{\"scheme\": {\"version\": \"0x\", \"charset\": \"\", \"classes\": []}}", "scheme.version"},
    };
    for (auto [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(zcsim::load_plant_text(text, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    std::string error;
    // A leading // comment line must not stop a valid plant from loading.
    EXPECT_TRUE(zcsim::load_plant_text(std::string("// a comment\n") + small_plant_json(), error)) << error;
    EXPECT_FALSE(zcsim::load_plant_file("/nonexistent/plant.json", error));
    EXPECT_NE(error.find("cannot read /nonexistent/plant.json"), std::string::npos) << error;
}

TEST(SimPlant, AServerWithAnUnusablePlantDoesNotStart) {
    zcsim::Config c;
    // The server id picks this server's own entry in the plant; a missing entry makes start fail
    // with EINVAL, and plant_error keeps the reason.
    c.server_id = 7;  // not in the built-in plant
    zcsim::Server server(c);
    EXPECT_EQ(server.start(), EINVAL);
    EXPECT_NE(server.plant_error().find("no server with id 7"), std::string::npos) << server.plant_error();
}

// Only kind, name and parent are set; the id and the identity fields are left for insert to fill
// in.
ObjectRec node(const std::string& name, int32_t parent) {
    ObjectRec o;
    o.kind = zcsim::kKindNode;
    o.name = name;
    o.parent = parent;
    return o;
}

// Each insert takes one more than the highest number already used in its database: N3 holds number
// 9 in DB1, so N4 gets kDb1 | 10, while DB2's highest is 2, so its N4 gets kDb2 | 3. The record's
// ND and PN fields are filled from the tree, not supplied by the caller.
TEST(SimPlantModel, InsertsTakeTheNextNumberOfTheirDatabase) {
    auto model = small_plant();
    ObjectRec stored;
    // For nodes the second argument is 1, while the database insert below passes 2 and gets back
    // server 2.
    ASSERT_EQ(model->insert(node("N4", kDb1), 1, stored), 0);
    EXPECT_EQ(stored.id, kDb1 | 10) << "after N3's number 9";
    EXPECT_EQ(std::get<int64_t>(stored.fields.at("ND")), kDb1);
    EXPECT_EQ(std::get<std::string>(stored.fields.at("PN")), "N4");
    ASSERT_EQ(model->insert(node("N4", kDb2), 1, stored), 0);
    EXPECT_EQ(stored.id, kDb2 | 3);
    // A name already used under the same parent gives kErrExists, while the same name under a
    // different database was accepted above.
    EXPECT_EQ(model->insert(node("N4", kDb1), 1, stored), zcsim::kErrExists);
    EXPECT_EQ(model->insert(node("", kDb1), 1, stored), zcsim::kErrInvalid);
    EXPECT_EQ(model->insert(node("A.B", kDb1), 1, stored), zcsim::kErrInvalid);
    EXPECT_EQ(model->insert(node("N5", kN1), 1, stored), zcsim::kErrInvalid) << "a node under a node";
    // A parent id the plant does not hold gives kErrNotFound rather than kErrInvalid.
    EXPECT_EQ(model->insert(node("N5", 0x00E00000), 1, stored), zcsim::kErrNotFound);

    ObjectRec db;
    db.kind = zcsim::kKindDatabase;
    db.name = "DB3";
    ASSERT_EQ(model->insert(db, 2, stored), 0);
    // DB3 takes number 3 and so has id 3 << 21; holder_of then maps any id with those high bits to
    // server 2.
    EXPECT_EQ(stored.id, 3 << 21);
    EXPECT_EQ(stored.server, 2);
    EXPECT_EQ(model->holder_of((3 << 21) | 5), 2);
    // Server 2 now holds DB2 and the new DB3.
    EXPECT_EQ(model->databases(2).size(), 2u);
}

TEST(SimPlantModel, UpdatesKeepIdentityAndDeletesTakeTheSubtree) {
    auto model = small_plant();
    ObjectRec n1 = *model->find(kN1), stored;
    n1.name = "N1X";
    n1.fields["ED"] = std::string("renamed");
    n1.fields["ID"] = int64_t{77};  // identity comes from the tree, not the fields
    ASSERT_EQ(model->update(n1, stored), 0);
    EXPECT_EQ(std::get<int64_t>(stored.fields.at("ID")), kN1);
    ObjectRec p1 = *model->find(kP1);
    p1.fields["AV"] = 1.5;
    ASSERT_EQ(model->update(p1, stored), 0);
    p1.fields.erase("AV");
    p1.fields["EU"] = std::string("psi");
    // The second update omits AV, and update merges fields, so the AV value from the first update
    // stays.
    ASSERT_EQ(model->update(p1, stored), 0);
    EXPECT_EQ(std::get<double>(stored.fields.at("AV")), 1.5) << "a field the update does not carry stays";
    EXPECT_EQ(std::get<std::string>(stored.fields.at("EU")), "psi");
    // The rename also changes the dotted names of everything below N1, so P1 is now found under
    // N1X.
    EXPECT_TRUE(model->find_by_name("DB1.N1X.P1"));
    EXPECT_FALSE(model->find_by_name("DB1.N1"));
    n1.name = "N3";
    EXPECT_EQ(model->update(n1, stored), zcsim::kErrExists);
    n1.name = "N1Y";
    n1.parent = kDb2;
    // The parent cannot be changed through update; only the name and the fields may change.
    EXPECT_EQ(model->update(n1, stored), zcsim::kErrInvalid) << "no moves between parents";
    n1.id = 0x00200055;
    EXPECT_EQ(model->update(n1, stored), zcsim::kErrNotFound);

    // Removing a node also removes its points, and removing a database also removes its nodes and
    // their points.
    ASSERT_EQ(model->remove(kN1), 0);
    EXPECT_FALSE(model->find(kN1));
    EXPECT_FALSE(model->find(kP1)) << "the node's points go with it";
    EXPECT_EQ(model->children(kDb1).size(), 1u);
    EXPECT_EQ(model->remove(kN1), zcsim::kErrNotFound);
    ASSERT_EQ(model->remove(kDb2), 0);
    EXPECT_FALSE(model->find(kP2));
    // Once DB2 is gone, the root has a single child left.
    EXPECT_EQ(model->children(zcsim::kRootId).size(), 1u);
}

// Eight threads insert uniquely named nodes while also reading DB1's children, so reads run
// alongside writes; every insert must succeed with an id no other thread received.
TEST(SimPlantModel, ManyThreadsInsertingGetDistinctIds) {
    auto model = small_plant();
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                ObjectRec stored;
                std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
                // The odd-numbered threads (1, 3, 5, 7) insert into DB1 and the even-numbered ones
                // into DB2.
                if (model->insert(node(name, t % 2 ? kDb1 : kDb2), 1, stored) == 0) ids[t].push_back(stored.id);
                model->children(kDb1);
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<int32_t> all;
    for (auto& v : ids) {
        EXPECT_EQ(v.size(), static_cast<size_t>(kEach));
        all.insert(v.begin(), v.end());
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    // DB1 starts with 2 nodes and gains 25 from each of its four threads: 2 + 4 × 25 = 102.
    EXPECT_EQ(model->children(kDb1).size(), 2u + 4 * kEach);
}

// Two sessions acknowledging and inhibiting the same point each change their
// own bits of "AS": done as a find then an update, one session's store would
// put back the other's stale bits. modify() reads and stores in one step.
TEST(SimPlantModel, ModifyFromTwoThreadsLosesNoChange) {
    // Both threads change P1's AS field; the checks at the end assume it starts with no count and
    // no flag bits.
    auto model = small_plant();
    constexpr int kEach = 500;
    auto bump = [&](int64_t bit) {
        for (int i = 0; i < kEach; ++i) {
            ObjectRec stored;
            const int32_t code = model->modify(kP1, [&](ObjectRec& o) {
                // operator[] creates an empty entry when AS is absent; get_if then returns null,
                // and the count starts at 0.
                const int64_t* as = std::get_if<int64_t>(&o.fields["AS"]);
                const int64_t old = as ? *as : 0;
                // a count above the two flag bits, and this thread's bit toggled
                o.fields["AS"] = ((old >> 8) + 1) << 8 | ((old & 0xFF) ^ bit);
                return int32_t{0};
            }, stored);
            ASSERT_EQ(code, 0);
        }
    };
    std::thread a(bump, 0x20), b(bump, 0x40);
    a.join();
    b.join();
    const int64_t as = std::get<int64_t>(model->find(kP1)->fields.at("AS"));
    // Each thread makes 500 changes, so 1000 increments prove that no modify overwrote another's
    // result.
    EXPECT_EQ(as >> 8, 2 * kEach) << "every modify saw the one before it";
    EXPECT_EQ(as & 0xFF, 0) << "each bit toggled an even number of times";

    ObjectRec stored;
    // When the callback returns nonzero, modify passes that code back and leaves the record as it
    // was.
    EXPECT_EQ(model->modify(kP1, [](ObjectRec&) { return zcsim::kErrInvalid; }, stored),
              zcsim::kErrInvalid);
    EXPECT_EQ(std::get<int64_t>(model->find(kP1)->fields.at("AS")), as) << "a refused edit stores nothing";
    EXPECT_EQ(model->modify(0x00200055, [](ObjectRec&) { return int32_t{0}; }, stored),
              zcsim::kErrNotFound);
}

}  // namespace
