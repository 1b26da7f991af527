// zc2_modify_object: new, changed or deleted objects sent to the server
// under a parent, the server's versions read back into the caller's
// objects, and databases and nodes updated in the connection's tree.
//
// Databases and the classes below them (kinds 0-15) are children of the
// root: they go to the primary connection, which holds the tree of the
// whole cluster. Nodes and points (kinds 16 and up) go to the server of
// their parent; points are not part of any tree.
#include <mutex>
#include <string>
#include <vector>

#include "connection/zc_client.h"
#include "connection/zc_command_frame.h"
#include "connection/zc_routing.h"
#include "schema/zc_object_handle.h"
#include "schema/zc_resolve_name.h"
#include "transport/zc_buffer.h"
#include "zcapi4.h"

namespace {

constexpr int32_t kKindWordVersion = 0x30200;  // databases asked with 0x43 from here on
constexpr const char* kHeadError = "modify_object: read head error\n";

struct Target {
    ZCConnection* connection = nullptr;
    std::shared_ptr<ZCRoot> tree;   // keeps `parent` alive
    ZCObjectImpl* parent = nullptr;
    uint8_t kind = 0x22;
    uint16_t database = 0;
    int32_t parent_id = -1;
};

int command_of(int type, uint32_t& command) {
    static constexpr uint32_t kCommands[] = {ZC_CMD_QUERY, ZC_CMD_UPDATE, ZC_CMD_INSERT,
                                             ZC_CMD_MODIFY_140, ZC_CMD_MODIFY_150};
    if (type < 0 || type > 4) return ZC_ERR_NO_OBJECT;
    command = kCommands[type];
    return 0;
}

// Nodes and points: the parent named by `name` on the routed connection.
int node_target(ZCConnection& connection, const char* name, Target& target) {
    zc_objects::Resolved parent = zc_objects::resolve_name(connection, name);
    if (parent.object == nullptr) return ZC_ERR_NO_OBJECT;
    target.connection = &connection;
    target.tree = std::move(parent.tree);
    target.parent = parent.object;
    target.database = static_cast<uint16_t>(parent.object->database_number());
    target.parent_id = parent.object->id();
    return 0;
}

// Databases: the primary connection's root; the head names the server that
// holds the database of the first object's name (0xFFFF for none).
int database_target(ZCClient& client, const ZCObjectImpl& first, int32_t version,
                    Target& target) {
    ZCConnection* primary = client.primary.get();
    if (primary == nullptr || !primary->ready()) return ZC_ERR_NOT_CONNECTED;
    target.tree = zc_objects::tree_of(*primary);
    if (!target.tree) return ZC_ERR_NOT_AVAILABLE;
    target.connection = primary;
    target.parent = target.tree.get();
    const ZCObjectImpl* known = target.tree->find_child_by_name(first.name());
    target.database = static_cast<uint16_t>(known ? known->server_id() : -1);
    target.parent_id = -1;
    target.kind = version < kKindWordVersion ? 0x22 : 0x43;
    return 0;
}

int send_objects(ZCCommand& command, uint32_t code, const Target& target, const char* name,
                 const std::vector<ZCObjectImpl*>& objects, int32_t version) {
    ZCRequestHead head{code, target.kind, target.database, 1,
                       static_cast<uint32_t>(objects.size())};
    command.head(head);
    const bool nested = objects.front()->kind() >= kKindNode;
    for (ZCObjectImpl* object : objects) {
        if (code == ZC_CMD_MODIFY_140) {
            const std::string full = nested ? std::string(name) + "." + object->name()
                                            : object->name();
            command.track(command.buffer().write_string(full));
        } else {
            object->set_int("ND", target.parent_id, -1);
            command.track(object->write_record(command.buffer(), version));
        }
    }
    return command.send();
}

// The per-object outcomes: 0 with `accepted` marking the objects the server
// took (and whose records it sent back), or -97 with the connection broken.
int read_outcomes(ZCCommand& command, uint32_t code, const std::vector<ZCObjectImpl*>& objects,
                  int* errors, int32_t version, std::vector<bool>& accepted) {
    ZCBuffer& buffer = command.buffer();
    for (size_t i = 0; i < objects.size(); ++i) {
        errors[i] = 0;
        uint8_t marker = 0;
        if (buffer.read_u8(marker) != 0) return command.fail(nullptr);
        if (static_cast<int8_t>(marker) < 0) {
            uint32_t error = 0;
            if (buffer.read_u32(error) != 0) return command.fail(nullptr);
            errors[i] = static_cast<int32_t>(error);
            continue;
        }
        accepted[i] = true;
        if (code != ZC_CMD_MODIFY_140 && objects[i]->read_record(buffer, version) != 0)
            return command.fail(nullptr);
    }
    return command.end(nullptr);
}

// Databases and nodes follow the server in the tree until the next scheme
// step rebuilds it. A copy the parent refuses (name taken) is dropped.
void update_tree(const Target& target, uint32_t code, const std::vector<ZCObjectImpl*>& objects,
                 const std::vector<bool>& accepted) {
    std::lock_guard<std::recursive_mutex> lock(target.connection->tree_lock);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!accepted[i]) continue;
        const bool replaces = code != ZC_CMD_QUERY && code != ZC_CMD_INSERT;
        if (replaces) target.parent->remove_child(objects[i]->name());
        if (code == ZC_CMD_MODIFY_140) continue;
        std::unique_ptr<ZCObjectImpl> copy = objects[i]->duplicate();
        target.parent->add_child(copy);
    }
}

int route(ZCClient& client, const char* name, ZCConnection*& connection) {
    int32_t server_id = -1;
    int32_t database = -1;
    lookup_name(client, name, server_id, database);
    if (server_id < 0) return ZC_ERR_NO_OBJECT;
    connection = route_to_server(client, server_id);
    return connection == nullptr || !connection->ready() ? ZC_ERR_NOT_CONNECTED : 0;
}

int modify(ZCClient& client, int type, const char* name, const std::vector<ZCObjectImpl*>& objects,
           int* errors) {
    ZCConnection* routed = nullptr;
    int rc = route(client, name, routed);
    if (rc != 0) return rc;
    const int32_t version = routed->server_version;
    if (!zc_objects::tree_of(*routed)) return ZC_ERR_NOT_AVAILABLE;
    uint32_t code = 0;
    if ((rc = command_of(type, code)) != 0) return rc;
    const uint8_t kind = objects.front()->kind();
    Target target;
    rc = kind >= kKindNode ? node_target(*routed, name, target)
                           : database_target(client, *objects.front(), version, target);
    if (rc != 0) return rc;
    ZCCommand command(target.connection);
    if ((rc = command.begin()) != 0) return rc;
    if ((rc = send_objects(command, code, target, name, objects, version)) != 0) return rc;
    rc = command.reply_head(static_cast<uint32_t>(objects.size()), kHeadError);
    if (rc != 0) return rc;
    std::vector<bool> accepted(objects.size(), false);
    if ((rc = read_outcomes(command, code, objects, errors, version, accepted)) != 0) return rc;
    if (kind < kKindPoint) update_tree(target, code, objects, accepted);
    int count = 0;
    for (bool a : accepted) count += a ? 1 : 0;
    return count;
}

}  // namespace

extern "C" {

// Every object must be a schema object (not a query): checked before
// anything is sent.
ZC_API int zc2_modify_object(ZCClient* client, int type, const char* name, int count,
                             ZCObject** objects, int* errors) {
    if (count <= 0) return 0;
    if (client == nullptr || name == nullptr || objects == nullptr || errors == nullptr)
        return ZC_ERR_INVALID;
    try {
        std::vector<ZCObjectImpl*> list(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            if ((list[i] = zc_objects::impl_of(objects[i])) == nullptr) return ZC_ERR_INVALID;
        return modify(*client, type, name, list, errors);
    } catch (...) {  // a tree copy that could not be made
        return ZC_ERR_NO_MEMORY;
    }
}

}  // extern "C"
