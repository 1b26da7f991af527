/*
 * Builds a small plant in code, lays out record, request and reply bytes by hand, and drives a
 * ScriptedClient whose scripted server logs the client in and answers each request with the next
 * reply. make_plant calls make_scheme first, because it looks up each tree object's class by kind
 * with class_of_kind. The ScriptedClient constructor creates the peer before zc2_init connects to
 * that peer's port, then installs the plant into the primary connection. finish closes the client
 * before joining the peer, since the script waits for end of input before it records `late`.
 */
#include "objects_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "connection/zc_client.h"
#include "schema/zc_scheme_reader.h"

namespace objects_test {

// The same word that reply_head and request_head put first in every head.
const Bytes kEnd = words({0x10203040});

namespace {

// One field for add_fields: its two-letter code, a ZCField type constant and its width in bytes.
struct FieldEntry {
    const char* code;
    int32_t type;
    int32_t width;
};

// Area-1 fields placed one after the other, as a server lays them out.
void add_fields(ZCClass& cls, std::initializer_list<FieldEntry> entries) {
    for (const FieldEntry& s : entries) {
        // Only code, type and width vary between fields; every other constructor argument is the
        // same for all of them.
        auto f = std::make_unique<ZCField>(s.code, "", 1, s.type, 0, s.width, false, 1, 0, "", "");
        // Streaming the code makes a refused field name itself in the failure message.
        EXPECT_TRUE(cls.add_field(f, true)) << s.code;
    }
}

// Every class starts with ID, PN and ND; `long_text` appends the ED varchar(40), which make_scheme
// leaves off for root and database only.
std::unique_ptr<ZCClass> base_class(int32_t version, const char* name, uint8_t kind,
                                    bool long_text) {
    auto cls = std::make_unique<ZCClass>(version, name, kind);
    add_fields(*cls, {{"ID", ZCField::kInt, 4}, {"PN", ZCField::kChar, 16},
                      {"ND", ZCField::kInt, 4}});
    if (long_text) add_fields(*cls, {{"ED", ZCField::kVarchar, 40}});
    return cls;
}

// The AX class (kind 32) extends the long-text base, so RT comes after ED in field order.
std::unique_ptr<ZCClass> point_class(int32_t version) {
    auto cls = base_class(version, "AX", 32, true);
    add_fields(*cls, {{"RT", ZCField::kByte, 1}, {"EU", ZCField::kChar, 8},
                      {"TV", ZCField::kFloat, 4}});
    return cls;
}

void add_class(ZCScheme& scheme, std::unique_ptr<ZCClass> cls) {
    EXPECT_TRUE(scheme.add_class(cls, -1));
}

// Copies the text and zero-fills it, or cuts it, to `width`. A char(16) field takes 17 bytes on
// the wire, so "DB1" becomes 3 letters and 14 zeros, and ND starts at 4 + 17 = 21.
Bytes padded(const std::string& text, size_t width) {
    Bytes out(text.begin(), text.end());
    out.resize(width, 0);
    return out;
}

// Returns 0 and leaves the connection untouched; installed as the scheme step so the fixture's
// tree is kept.
int keep_tree(ZCConnection&) { return 0; }

}  // namespace

// Classes are added in kind order 0, 1, 16, 17, 32, and each is built with the scheme's own
// version.
std::shared_ptr<ZCScheme> make_scheme(int32_t version) {
    auto scheme = std::make_shared<ZCScheme>(version, "UTF-8");
    add_class(*scheme, base_class(version, "Root", 0, false));
    add_class(*scheme, base_class(version, "Database", 1, false));
    add_class(*scheme, base_class(version, "Node", 16, true));
    add_class(*scheme, base_class(version, "Discard", 17, true));
    add_class(*scheme, point_class(version));
    ZCSchemeReader::complete(*scheme);  // the built-in "IdName"
    return scheme;
}

// Root id -2 named "."; DB1 and DB2 hang under the root, and N1 and N2 under DB1.
Plant make_plant(int32_t version) {
    Plant plant;
    plant.scheme = make_scheme(version);
    const ZCScheme& s = *plant.scheme;
    plant.tree = std::make_shared<ZCRoot>(s.class_of_kind(0));
    plant.tree->set_id(-2);
    plant.tree->set_string("PN", ".");
    // The raw pointer is taken before add_child receives the owning pointer, so the caller can
    // still add children to the database.
    auto add_db = [&](int32_t id, const char* name, int32_t server) -> ZCObjectImpl* {
        std::unique_ptr<ZCObjectImpl> db = std::make_unique<ZCDatabase>(s.class_of_kind(1));
        db->set_id(id);
        db->set_string("PN", name);
        db->set_int("ND", -1, -1);
        db->set_server_id(server);
        ZCObjectImpl* raw = db.get();
        EXPECT_TRUE(plant.tree->add_child(db));
        return raw;
    };
    // Only DB1's pointer is kept, because the nodes go under it; DB2 stays childless.
    ZCObjectImpl* db1 = add_db(kDb1, "DB1", 0);
    add_db(kDb2, "DB2", 3);
    for (auto [id, name] : {std::pair{kN1, "N1"}, std::pair{kN2, "N2"}}) {
        auto node = std::make_unique<ZCObjectImpl>(s.class_of_kind(16));
        node->set_id(id);
        node->set_string("PN", name);
        // A node's ND holds its database's id, here kDb1.
        node->set_int("ND", kDb1, -1);
        EXPECT_TRUE(db1->add_child(node));
    }
    return plant;
}

Bytes u8(uint8_t v) { return Bytes{v}; }

// A big-endian 16-bit length followed by the bytes, with no terminator: "ab" gives 00 02 'a' 'b'.
Bytes str16(const std::string& s) {
    Bytes out;
    put_be16(out, static_cast<uint16_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

// Same as database_record plus ED, sent length-prefixed instead of at a fixed width.
Bytes node_record(int32_t id, const std::string& name, int32_t nd, const std::string& ed) {
    return concat({words({static_cast<uint32_t>(id)}), padded(name, 17),
                   words({static_cast<uint32_t>(nd)}), str16(ed)});
}

Bytes database_record(int32_t id, const std::string& name, int32_t nd) {
    return concat({words({static_cast<uint32_t>(id)}), padded(name, 17),
                   words({static_cast<uint32_t>(nd)})});
}

Bytes point_record(int32_t id, const std::string& name, int32_t nd, uint8_t rt,
                   const std::string& eu, float tv, const std::string& ed) {
    uint32_t bits = 0;
    // memcpy takes TV's raw float bits, so the value goes out as one word without conversion.
    std::memcpy(&bits, &tv, sizeof bits);
    // Offsets follow the AX layout: RT is the byte at 25, EU's char(8) takes 9 bytes from 26, and
    // TV starts at 26 + 9 = 35.
    return concat({words({static_cast<uint32_t>(id)}), padded(name, 17),
                   words({static_cast<uint32_t>(nd)}), u8(rt), padded(eu, 9), words({bits}),
                   str16(ed)});
}

// Status comes before count, the reverse of the parameter order.
Bytes reply_head(uint32_t count, uint32_t status) {
    return words({0x10203040, status, count});
}

// The kind goes in the top byte of the third word, e.g. kind 16 gives 0x10000000; database and
// by_name follow as 16-bit values and count as 32-bit.
Bytes request_head(uint32_t command, uint8_t kind, uint16_t database, uint16_t by_name,
                   uint32_t count) {
    Bytes out = words({0x10203040, command, uint32_t{kind} << 24});
    put_be16(out, database);
    put_be16(out, by_name);
    put_be32(out, count);
    return out;
}

// The script runs on the peer's thread and writes `requests` and `late` through `this`; read them
// only after finish has joined it.
ScriptedClient::ScriptedClient(std::vector<Bytes> replies, uint32_t version, bool hang_up) {
    peer_ = std::make_unique<ScriptedPeer>(std::vector<ScriptedPeer::Script>{
        [this, replies = std::move(replies), version, hang_up](PeerConn& p) {
            serve_login(p, version);
            for (const Bytes& reply : replies) {
                Bytes request = p.recv_block();
                // A request under four bytes ends the script at once, leaving later replies
                // unsent.
                if (request.size() < 4) return;
                // The first four bytes are skipped, so only the rest is recorded.
                requests.emplace_back(request.begin() + 4, request.end());
                p.send(block(reply));
            }
            // Closing returns before wait_eof, so `late` stays empty on this path.
            if (hang_up) return p.close();
            p.wait_eof();
            late = p.late;
        }});
    client_ = zc2_init(0x400, "127.0.0.1", peer_->port(), 2, "sis", "deveruzer", nullptr, 0);
    EXPECT_NE(client_, nullptr);
    if (client_ == nullptr) return;
    // The plant uses the same version that the scripted login reports.
    plant_ = make_plant(static_cast<int32_t>(version));
    ZCConnection& c = primary();
    c.scheme = plant_.scheme;
    c.tree = plant_.tree;
    c.scheme_step = &keep_tree;
}

ScriptedClient::~ScriptedClient() { finish(); }

ZCConnection& ScriptedClient::primary() { return *client_->primary; }

// The client is closed before the join, so the script's wait_eof can see end of input and finish.
void ScriptedClient::finish() {
    zc2_close(client_);
    client_ = nullptr;
    if (peer_) peer_->join();
}

// Any nonzero status from the export becomes "<missing>"; the buffer holds 128 bytes.
std::string text_of(ZCObject* object, const char* code) {
    char buffer[128];
    if (zc2_object_get_string(object, code, buffer, sizeof buffer) != 0) return "<missing>";
    return buffer;
}

}  // namespace objects_test
