// Objects by id or by name (command 110, kind 0x22) and ids by name (kind
// 0x21), into the caller's arrays of one slot per item asked for. The
// reply must carry exactly that many entries.
#include <string>

#include "connection/zc_client.h"
#include "connection/zc_command_frame.h"
#include "connection/zc_routing.h"
#include "schema/zc_group.h"
#include "schema/zc_object_handle.h"
#include "schema/zc_resolve_name.h"
#include "transport/zc_buffer.h"
#include "zcapi4.h"

namespace {

constexpr uint8_t kObjectKind = 0x22;
constexpr uint8_t kIdKind = 0x21;
constexpr const char* kObjectHeadError = "get_object: read head error\n";
constexpr const char* kObjectEndError = "get_object: read end error\n";
constexpr const char* kIdHeadError = "get_id: read head error\n";
constexpr const char* kIdEndError = "get_id: read end error\n";

void clear_slots(int count, ZCObject** objects, int* errors) {
    for (int i = 0; i < count; ++i) {
        objects[i] = nullptr;
        errors[i] = -1;
    }
}

// One entry: a marker byte, then the server's code (negative marker) or a
// record of the marker's class. 0 or -1.
int read_entry(ZCBuffer& buffer, const ZCScheme* scheme, int32_t version, ZCObject*& object,
               int& error) {
    uint8_t marker = 0;
    if (buffer.read_u8(marker) != 0) return -1;
    if (static_cast<int8_t>(marker) < 0) {
        uint32_t code = 0;
        if (buffer.read_u32(code) != 0) return -1;
        error = static_cast<int32_t>(code);
        return 0;
    }
    const ZCClass* cls = scheme ? scheme->class_of_kind(marker) : nullptr;
    if (cls == nullptr) return -1;
    auto read = std::make_unique<ZCObjectImpl>(cls, "Object");
    if (read->read_record(buffer, version) != 0) return -1;
    object = zc_objects::to_handle(read.release());
    error = 0;
    return 0;
}

// The entries and the end magic of an objects reply whose head was read.
// A failure leaves no object behind.
int read_objects(ZCCommand& command, int count, ZCObject** objects, int* errors) {
    ZCConnection& connection = command.connection();
    std::shared_ptr<ZCScheme> scheme = zc_objects::scheme_of(connection);
    bool ok = true;
    try {
        for (int i = 0; i < count && ok; ++i)
            ok = read_entry(command.buffer(), scheme.get(), connection.server_version,
                            objects[i], errors[i]) == 0;
    } catch (...) {  // out of memory: the reply stays half read
        ok = false;
    }
    if (ok && read_end(command.buffer()) == 0) return ZC_OK;
    for (int i = 0; i < count; ++i) {
        delete zc_objects::from_handle(objects[i]);
        objects[i] = nullptr;
    }
    return command.fail(kObjectEndError);
}

int write_names(ZCCommand& command, const ZCGroup& names) {
    for (const std::string& name : names.names) command.track(command.buffer().write_string(name));
    return command.send();
}

// Routing by the first name: -10 for an unknown database, -98 without a
// usable connection; else 0 with the connection and the head's database.
int route_names(ZCClient& client, const ZCGroup& names, ZCConnection*& connection,
                uint16_t& database) {
    int32_t server_id = -1;
    int32_t number = -1;
    lookup_name(client, names.names.front().c_str(), server_id, number);
    if (server_id < 0) return ZC_ERR_NO_OBJECT;
    connection = route_to_server(client, server_id);
    if (connection == nullptr || !connection->ready()) return ZC_ERR_NOT_CONNECTED;
    database = static_cast<uint16_t>(number);
    return 0;
}

int object_byid(ZCClient& client, int count, const int* ids, ZCObject** objects, int* errors) {
    clear_slots(count, objects, errors);
    ZCCommand command(route_by_id(client, ids[0]));
    int rc = command.begin();
    if (rc != 0) return rc;
    ZCRequestHead head;
    head.kind = kObjectKind;
    head.database = static_cast<uint16_t>(static_cast<uint32_t>(ids[0]) >> 21);
    head.count = static_cast<uint32_t>(count);
    command.head(head);
    for (int i = 0; i < count; ++i)
        command.track(command.buffer().write_u32(static_cast<uint32_t>(ids[i])));
    if ((rc = command.send()) != 0) return rc;
    if ((rc = command.reply_head(head.count, kObjectHeadError)) != 0) return rc;
    return read_objects(command, count, objects, errors);
}

// Routes the names to one connection, sends the by-name request of `kind`
// and reads its reply head; `read_items` then reads the items.
template <typename ReadItems>
int exchange_by_name(ZCClient& client, const ZCGroup& names, uint8_t kind,
                     const char* head_error, ReadItems read_items) {
    ZCConnection* connection = nullptr;
    ZCRequestHead head;
    int rc = route_names(client, names, connection, head.database);
    if (rc != 0) return rc;
    ZCCommand command(connection);
    if ((rc = command.begin()) != 0) return rc;
    head.kind = kind;
    head.by_name = 1;
    head.count = static_cast<uint32_t>(names.size());
    command.head(head);
    if ((rc = write_names(command, names)) != 0) return rc;
    if ((rc = command.reply_head(head.count, head_error)) != 0) return rc;
    return read_items(command);
}

int object_byname(ZCClient& client, const ZCGroup& names, ZCObject** objects, int* errors) {
    const int count = names.size();
    clear_slots(count, objects, errors);
    return exchange_by_name(client, names, kObjectKind, kObjectHeadError, [&](ZCCommand& command) {
        return read_objects(command, count, objects, errors);
    });
}

int id_byname(ZCClient& client, const ZCGroup& names, int* ids) {
    const int count = names.size();
    for (int i = 0; i < count; ++i) ids[i] = -1;
    return exchange_by_name(client, names, kIdKind, kIdHeadError, [&](ZCCommand& command) {
        for (int i = 0; i < count; ++i) {
            uint32_t id = 0;
            if (command.buffer().read_u32(id) != 0) return command.fail(kIdEndError);
            ids[i] = static_cast<int32_t>(id);
        }
        return command.end(kIdEndError);
    });
}

}  // namespace

extern "C" {

// A negative count is refused; arrays must hold `count` slots.
ZC_API int zc2_get_object_byid(ZCClient* client, int count, const int* ids, ZCObject** objects,
                               int* errors) {
    if (count == 0) return ZC_OK;
    if (client == nullptr || count < 0 || ids == nullptr || objects == nullptr || errors == nullptr)
        return ZC_ERR_INVALID;
    try {
        return object_byid(*client, count, ids, objects, errors);
    } catch (...) {  // nothing above allocates but the buffer's own state
        return ZC_ERR_NO_MEMORY;
    }
}

ZC_API int zc2_get_object_byname(ZCClient* client, ZCGroup* names, ZCObject** objects,
                                 int* errors) {
    if (names == nullptr || names->size() == 0) return ZC_OK;
    if (client == nullptr || objects == nullptr || errors == nullptr) return ZC_ERR_INVALID;
    try {
        return object_byname(*client, *names, objects, errors);
    } catch (...) {
        return ZC_ERR_NO_MEMORY;
    }
}

ZC_API int zc2_get_id_byname(ZCClient* client, ZCGroup* names, int* ids) {
    if (names == nullptr || names->size() == 0) return ZC_OK;
    if (client == nullptr || ids == nullptr) return ZC_ERR_INVALID;
    try {
        return id_byname(*client, *names, ids);
    } catch (...) {
        return ZC_ERR_NO_MEMORY;
    }
}

}  // extern "C"
