// zc2_get_child and zc2_get_child_idname: the children of a database or
// node as the server lists them (command 110, kinds 0x25 and 0x24).
//
// The reply's count is not trusted for any allocation: the list grows by
// one entry per record actually read, and the array handed out is sized by
// what was kept.
#include <string>

#include "connection/zc_client.h"
#include "connection/zc_command_frame.h"
#include "connection/zc_connection.h"
#include "schema/zc_child_request.h"
#include "schema/zc_object_array.h"
#include "transport/zc_buffer.h"
#include "zcapi4.h"

namespace {

using zc_objects::ChildReply;
using zc_objects::ObjectList;

constexpr uint8_t kChildrenKind = 0x25;
constexpr uint8_t kIdNameKind = 0x24;
constexpr size_t kMaxIdName = 60;  // bytes of an id-name pair's name

// One entry of a children reply: a marker byte, then an error code
// (negative marker) or a record of the marker's class. Entries marked 17
// are read and dropped. 0 (with `out` null for a skipped entry) or non-zero.
int read_child(ZCBuffer& buffer, const ZCScheme* scheme, int32_t version,
               std::unique_ptr<ZCObjectImpl>& out) {
    out.reset();
    uint8_t marker = 0;
    if (buffer.read_u8(marker) != 0) return -1;
    if (static_cast<int8_t>(marker) < 0) {
        uint32_t code = 0;
        return buffer.read_u32(code);
    }
    const ZCClass* cls = scheme ? scheme->class_of_kind(marker) : nullptr;
    if (cls == nullptr) return -1;
    auto object = std::make_unique<ZCObjectImpl>(cls, "Object");
    if (object->read_record(buffer, version) != 0) return -1;
    if (marker != kKindDiscard) out = std::move(object);
    return 0;
}

// One entry of an id-name reply: an id, and for an id that is not negative
// a name of at most 60 bytes, kept as a pair of the "IdName" class.
int read_id_name(ZCBuffer& buffer, const ZCScheme* scheme, int32_t /*version*/,
                 std::unique_ptr<ZCObjectImpl>& out) {
    out.reset();
    uint32_t id = 0;
    if (buffer.read_u32(id) != 0) return -1;
    if (static_cast<int32_t>(id) < 0) return 0;
    char name[kMaxIdName + 1] = {};
    size_t length = 0;
    if (buffer.read_string_into(name, kMaxIdName, length) != 0) return -1;
    const ZCClass* cls = scheme ? scheme->class_of_kind(kKindIdName) : nullptr;
    if (cls == nullptr) return -1;
    out = std::make_unique<ZCObjectImpl>(cls, "Object");
    out->set_id(static_cast<int32_t>(id));
    out->set_string("PN", std::string(name, length).c_str());
    return 0;
}

using EntryReader = int (*)(ZCBuffer&, const ZCScheme*, int32_t, std::unique_ptr<ZCObjectImpl>&);

// The entries and the end magic. A failure breaks the connection; the
// objects read so far are destroyed with the list.
int read_entries(ChildReply& reply, EntryReader read_entry, ObjectList& kept) {
    ZCConnection& connection = *reply.connection;
    ZCBuffer& buffer = connection.buffer;
    for (uint32_t i = 0; i < reply.count; ++i) {
        std::unique_ptr<ZCObjectImpl> object;
        if (read_entry(buffer, reply.scheme.get(), connection.server_version, object) != 0) {
            connection.mark_broken();
            return ZC_ERR_COMM;
        }
        if (object) kept.push_back(std::move(object));
    }
    if (read_end(buffer) != 0) {
        connection.mark_broken();
        return ZC_ERR_COMM;
    }
    return ZC_OK;
}

int get_children(ZCClient& client, const char* name, uint8_t kind, EntryReader read_entry,
                 int& count, ZCObject**& objects) {
    count = 0;
    objects = nullptr;
    ChildReply reply;
    int rc = zc_objects::request_children(client, name, kind, reply);
    if (rc != 0) return rc;
    ObjectList kept;
    rc = read_entries(reply, read_entry, kept);
    if (rc != 0) return rc;
    return zc_objects::hand_out(kept, objects, count) ? ZC_OK : ZC_ERR_NO_MEMORY;
}

// Out of memory in the middle of a reply leaves unread bytes behind, so the
// connection cannot be used for the next request.
int guarded(ZCClient* client, const char* name, uint8_t kind, EntryReader read_entry,
            int* count, ZCObject*** objects) {
    if (client == nullptr || name == nullptr || count == nullptr || objects == nullptr)
        return ZC_ERR_INVALID;
    try {
        return get_children(*client, name, kind, read_entry, *count, *objects);
    } catch (...) {
        if (ZCConnection* c = client->in_use()) c->mark_broken();
        *count = 0;
        *objects = nullptr;
        return ZC_ERR_NO_MEMORY;
    }
}

}  // namespace

extern "C" {

ZC_API int zc2_get_child(ZCClient* client, const char* name, int* count, ZCObject*** objects) {
    return guarded(client, name, kChildrenKind, read_child, count, objects);
}

ZC_API int zc2_get_child_idname(ZCClient* client, const char* name, int* count,
                                ZCObject*** objects) {
    return guarded(client, name, kIdNameKind, read_id_name, count, objects);
}

}  // extern "C"
