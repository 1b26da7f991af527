// Field updates (command 120, kind 0x28): chosen fields of many points in
// one request, from query objects. The request always goes to the primary
// connection, whatever the objects.
//
//   head, field count, descriptors (code, type, width, mask flag), object
//   keys (ids, or names with flag bit 0), a 16-bit 0, each object's values
//   in descriptor order, end marker
// Reply: head with the object count, one word not interpreted, one code
// per object, end marker.
#include <cstring>

#include "commands/zc_field_update_plan.h"
#include "commands/zc_item_routing.h"
#include "commands/zc_write_command.h"
#include "connection/zc_client.h"
#include "schema/zc_query.h"

namespace {

constexpr char kHeadError[] = "update_field: read head error\n";
constexpr char kEndError[] = "update_field: read end erorr\n";
constexpr uint8_t kUpdateKind = 0x28;
constexpr int32_t kVersionUpdates = 0x40000;
constexpr int32_t kTextLimit = 1024;  // 1023 bytes and a terminator

void write_integer(ZCCommand& cmd, uint8_t width, int32_t v) {
    ZCBuffer& out = cmd.buffer();
    if (width == 1) cmd.track(out.write_u8(static_cast<uint8_t>(v)));
    if (width == 2) cmd.track(out.write_u16(static_cast<uint16_t>(v)));
    if (width == 4) cmd.track(out.write_u32(static_cast<uint32_t>(v)));
}

// One object's value of one field, in the field's type and width.
void write_value(ZCCommand& cmd, const ZCQuery& q, const ZCUpdateField& f) {
    const char code[3] = {f.code[0], f.code[1], 0};
    if (f.type == ZC_UPDATE_DOUBLE) {
        cmd.track(cmd.buffer().write_f64(q.get_double(code, nullptr)));
    } else if (f.type == ZC_UPDATE_TEXT) {
        char text[kTextLimit];
        q.get_string(code, text, kTextLimit);
        cmd.track(cmd.buffer().write_string(text, std::strlen(text)));
    } else {
        write_integer(cmd, f.width, q.get_int(code, nullptr));
        if (f.mask) write_integer(cmd, f.width, q.find_item(code)->mask);
    }
}

void write_request(ZCCommand& cmd, const ZCUpdatePlan& plan, uint16_t database) {
    ZCBuffer& out = cmd.buffer();
    ZCRequestHead head;
    head.command = ZC_CMD_UPDATE;
    head.kind = kUpdateKind;
    head.database = database;
    head.by_name = plan.flags;
    head.count = static_cast<uint32_t>(plan.objects.size());
    cmd.head(head);
    cmd.track(out.write_u32(static_cast<uint32_t>(plan.fields.size())));
    for (const ZCUpdateField& f : plan.fields) {
        cmd.track(out.write_bytes(f.code, 2));
        cmd.track(out.write_u8(f.type));
        cmd.track(out.write_u8(f.width));
        cmd.track(out.write_u8(f.mask ? 1 : 0));
    }
    for (const ZCQuery* q : plan.objects) {
        if (plan.flags & ZC_WRITE_BY_NAME)
            cmd.track(out.write_string(q->point_name()));
        else
            cmd.track(out.write_u32(static_cast<uint32_t>(q->point_id())));
    }
    cmd.track(out.write_u16(0));
    for (const ZCQuery* q : plan.objects)
        for (const ZCUpdateField& f : plan.fields) write_value(cmd, *q, f);
}

int read_reply(ZCCommand& cmd, uint32_t count, int* results) {
    int rc = cmd.reply_head(count, kHeadError);
    if (rc != 0) return rc;
    uint32_t word = 0;
    if (cmd.buffer().read_u32(word) != 0) return cmd.fail(kEndError);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t code = 0;
        if (cmd.buffer().read_u32(code) != 0) return cmd.fail(kEndError);
        results[k] = static_cast<int32_t>(code);
    }
    return cmd.end(kEndError);
}

int update(ZCClient& client, uint16_t flags, const char* codes, int count,
           ZCObject* const* objects, int* results) {
    ZCCommand cmd(client.primary.get());
    if (cmd.begin() != 0) return ZC_ERR_NOT_CONNECTED;
    ZCConnection& connection = cmd.connection();
    if (connection.server_version < kVersionUpdates) return ZC_ERR_NOT_AVAILABLE;
    ZCUpdatePlan plan;
    int rc = zc_plan_field_update(flags, codes, count, objects, plan);
    if (rc != 0) return rc;
    const uint16_t database = (plan.flags & ZC_WRITE_BY_NAME)
                                  ? zc_tree_database_number(connection, plan.objects[0]->point_name())
                                  : zc_database_of_id(plan.objects[0]->point_id());
    write_request(cmd, plan, database);
    rc = cmd.send();
    if (rc != 0) return rc;
    return read_reply(cmd, static_cast<uint32_t>(plan.objects.size()), results);
}

}  // namespace

// Update flags travel as 16 bits; bit 0 may be set by the objects as well.
ZC_API int zc2_update_(ZCClient* client, int flags, const char* codes, int count,
                       ZCObject** objects, int* results) {
    if (count <= 0) return 0;
    if (client == nullptr || objects == nullptr || results == nullptr) return ZC_ERR_INVALID;
    return zc_guarded(
        [&] { return update(*client, static_cast<uint16_t>(flags), codes, count, objects, results); });
}

extern "C" {

ZC_API int zc2_update(ZCClient* client, const char* codes, int count, ZCObject** objects,
                      int* results) {
    return zc2_update_(client, 0, codes, count, objects, results);
}

}  // extern "C"
