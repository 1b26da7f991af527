// The databases of one server.
//   request: magic, 110, kind 0x22 (servers below 0x30200) or 0x42,
//            database = server id, by-name 0, count 1,
//            item = server id (0 below 0x30200), magic
//   reply:   12-byte head, per database one byte (not interpreted) and a
//            database record (class kind 1), end magic
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "schema/zc_loader_frame.h"
#include "schema/zc_loaders.h"
#include "schema/zc_node.h"
#include "schema/zc_scheme.h"
#include "schema/zc_shared_ref.h"
#include "transport/zc_buffer.h"
#include "zcapi4.h"

namespace {

constexpr int32_t kServerItemFrom = 0x30200;
constexpr int32_t kNamedFrom = 0x30100;  // older servers' databases are all "W3"

struct DatabaseLoad {
    ZCConnection& connection;
    ZCAbstractNode& root;
    const ZCClass* cls;
    int32_t server_id;
    std::vector<int32_t>& ids;
};

// A database that replaces an earlier one of this server's reply (as every
// database of an older server does, all being "W3") takes its place in the
// ID list too: the replaced database is gone from the tree, and its nodes
// could not be loaded.
void record_id(DatabaseLoad& load, const std::string& name, int32_t id,
               std::vector<std::string>& names) {
    auto same = std::find(names.begin(), names.end(), name);
    if (same != names.end()) {
        load.ids.erase(load.ids.begin() + (same - names.begin()));
        names.erase(same);
    }
    load.ids.push_back(id);
    names.push_back(name);
}

void read_database(ZCCursor& in, DatabaseLoad& load, std::vector<std::string>& names) {
    const int32_t version = load.connection.server_version;
    if (load.cls == nullptr) return void(in.fail(ZCReadError::kBadData));
    in.u8();  // not interpreted
    std::unique_ptr<ZCObjectImpl> database = std::make_unique<ZCDatabase>(load.cls);
    if (!database->read_record(in, version)) return;
    database->set_server_id(load.server_id);
    if (version < kNamedFrom) database->set_string("PN", "W3");
    const std::string name = database->name();
    const int32_t id = database->id();
    load.root.remove_child(name);
    load.root.add_child(database);  // the name is free: it was just removed
    record_id(load, name, id, names);
}

}  // namespace

int load_databases(ZCConnection& connection, int32_t server_id,
                   std::vector<int32_t>& database_ids) {
    auto root = shared_ref_as<ZCRoot>(connection.tree);
    auto scheme = shared_ref_as<ZCScheme>(connection.scheme);
    if (!root || !scheme) return ZC_ERR_COMM;
    const bool newer = connection.server_version >= kServerItemFrom;
    ZCRequestHead head;
    head.kind = newer ? 0x42 : 0x22;
    head.database = static_cast<uint16_t>(server_id);
    head.count = 1;
    if (loader_send(connection.buffer, head, {newer ? static_cast<uint32_t>(server_id) : 0u}) != 0)
        return ZC_ERR_COMM;
    ZCCursor in(connection.buffer);
    const int32_t count = loader_read_head(in);
    DatabaseLoad load{connection, *root, scheme->class_of_kind(kKindDatabase), server_id,
                      database_ids};
    std::vector<std::string> names;
    for (int32_t i = 0; i < count && in.ok(); ++i) read_database(in, load, names);
    return loader_finish(in);
}
