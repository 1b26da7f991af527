// Current values written (command 120, kind 0x23), by id or by name, with
// or without status, one time for all items or one per item, and one point
// at many times. Behind a gateway the server answers a write with a single
// byte instead of a reply.
#include "commands/zc_item_routing.h"
#include "commands/zc_value_record.h"
#include "connection/zc_client.h"
#include "connection/zc_command_frame.h"
#include "connection/zc_routing.h"
#include "zcapi4.h"

namespace {

constexpr char kHeadError[] = "write_value: read head error\n";
constexpr uint16_t kGatewayBit = 0x100;
constexpr uint16_t kByName = 0x1;
constexpr uint16_t kOnePoint = 0x40;
constexpr uint16_t kValuesOnly = 0x1C0;  // the same on every connection
// The one-point and values-only forms exist from this version on.
constexpr int32_t kVersionNewForms = 0x30200;

// Where each item's parts come from. An item is: id or name, time (unless
// the request carries one time for all), status (when given), value.
struct WriteItems {
    int type = 0;
    int count = 0;
    const int* ids = nullptr;             // null when by name
    bool one_point = false;               // every item is ids[0]
    const char* const* names = nullptr;
    const double* times = nullptr;        // null: `time` for every item
    double time = 0;
    const short* status = nullptr;        // null: items carry no status
    const double* values = nullptr;
    bool item_time = true;                // false: the time precedes the items
};

ZCRequestHead write_head(uint16_t database, uint16_t flag, int count) {
    ZCRequestHead head;
    head.command = ZC_CMD_UPDATE;
    head.kind = 0x23;
    head.database = database;
    head.by_name = flag;
    head.count = static_cast<uint32_t>(count);
    return head;
}

uint16_t with_gateway(const ZCConnection& c, uint16_t flag) {
    return c.is_gateway() ? static_cast<uint16_t>(flag | kGatewayBit) : flag;
}

void write_item(ZCCommand& cmd, const WriteItems& w, int i) {
    ZCBuffer& out = cmd.buffer();
    const bool as_double = cmd.connection().time_as_double;
    if (w.names != nullptr)
        cmd.track(out.write_string(w.names[i]));
    else
        cmd.track(out.write_u32(static_cast<uint32_t>(w.ids[w.one_point ? 0 : i])));
    if (w.item_time) cmd.track(zc_write_time(out, as_double, w.times ? w.times[i] : w.time));
    if (w.status != nullptr) cmd.track(out.write_u16(static_cast<uint16_t>(w.status[i])));
    cmd.track(zc_write_point_value(out, w.type, w.values[i]));
}

// The gateway's answer: one byte straight from the stream, not looked at.
int read_answer_byte(ZCCommand& cmd) {
    uint8_t answer = 0;
    return cmd.buffer().read_raw_byte(answer) == 0 ? 0 : cmd.fail(nullptr);
}

// Reply head, one code per item (into codes[i], or all into codes[0]), end.
int read_codes(ZCCommand& cmd, uint32_t count, int* codes, bool one_slot) {
    int rc = cmd.reply_head(count, kHeadError);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code = 0;
        if (cmd.buffer().read_u32(code) != 0) return cmd.fail(nullptr);
        codes[one_slot ? 0 : i] = static_cast<int32_t>(code);
    }
    return cmd.end(nullptr);
}

// Head, type byte, items, send; then the gateway byte or the codes.
int exchange(ZCCommand& cmd, const ZCRequestHead& head, const WriteItems& w, int* codes) {
    cmd.head(head);
    cmd.track(cmd.buffer().write_u8(static_cast<uint8_t>(w.type)));
    for (int i = 0; i < w.count; ++i) write_item(cmd, w, i);
    int rc = cmd.send();
    if (rc != 0) return rc;
    if (cmd.connection().is_gateway()) return read_answer_byte(cmd);
    return read_codes(cmd, head.count, codes, w.one_point);
}

// Common checks of every write: a known type, a count of 0 or more, and
// arrays for the items. Negative counts would put a head on the wire that
// announces items it does not carry.
bool acceptable(ZCClient* client, const WriteItems& w) {
    if (client == nullptr || !zc_point_type_known(w.type) || w.count < 0) return false;
    if (w.count == 0) return true;
    return (w.ids != nullptr || w.names != nullptr) && w.values != nullptr;
}

// Writes by id: routed by the first id, its database number in the head.
int write_by_id(ZCClient& client, const WriteItems& w, int* codes) {
    ZCCommand cmd(w.count > 0 ? route_by_id(client, w.ids[0]) : client.primary.get());
    int rc = cmd.begin();
    if (rc != 0 || w.count == 0) return rc;
    const uint16_t database = zc_database_of_id(w.ids[0]);
    return exchange(cmd, write_head(database, with_gateway(cmd.connection(), 0), w.count), w, codes);
}

// Writes by name: routed by the first name; the database number is the one
// the routed connection's own tree gives.
int write_by_name(ZCClient& client, const WriteItems& w, int* codes) {
    ZCConnection* connection = client.primary.get();
    int32_t database = -1;
    if (w.count > 0) {
        int rc = zc_route_by_first_name(client, w.names[0], connection, database);
        if (rc != 0) return rc;
    }
    ZCCommand cmd(connection);
    int rc = cmd.begin();
    if (rc != 0 || w.count == 0) return rc;
    const uint16_t number = zc_tree_database_number(*connection, w.names[0]);
    return exchange(cmd, write_head(number, with_gateway(*connection, kByName), w.count), w,
                    codes);
}

// The one-point form (flag 0x40): items of id, time and value; the codes
// all land in one integer.
int write_one_point(ZCClient& client, const WriteItems& w, int* error) {
    ZCCommand cmd(route_by_id(client, w.ids[0]));
    int rc = cmd.begin();
    if (rc != 0) return rc;
    if (cmd.connection().server_version < kVersionNewForms) return ZC_ERR_NOT_AVAILABLE;
    if (w.count == 0) return 0;
    const uint16_t flag = with_gateway(cmd.connection(), kOnePoint);
    return exchange(cmd, write_head(zc_database_of_id(w.ids[0]), flag, w.count), w, error);
}

// The values-only form (flag 0x1C0): one time, the type byte, then items of
// id and value; the server answers one byte on every connection.
int write_values_only(ZCClient& client, const WriteItems& w) {
    ZCCommand cmd(w.count > 0 ? route_by_id(client, w.ids[0]) : client.primary.get());
    int rc = cmd.begin();
    if (rc != 0) return rc;
    if (cmd.connection().server_version < kVersionNewForms) return ZC_ERR_NOT_AVAILABLE;
    if (w.count == 0) return 0;
    cmd.head(write_head(zc_database_of_id(w.ids[0]), kValuesOnly, w.count));
    cmd.track(zc_write_time(cmd.buffer(), cmd.connection().time_as_double, w.time));
    cmd.track(cmd.buffer().write_u8(static_cast<uint8_t>(w.type)));
    for (int i = 0; i < w.count; ++i) write_item(cmd, w, i);
    rc = cmd.send();
    return rc != 0 ? rc : read_answer_byte(cmd);
}

template <typename Body>
int guarded(Body body) {
    try {
        return body();
    } catch (...) {  // std::bad_alloc while opening a routed connection
        return ZC_ERR_NO_MEMORY;
    }
}

}  // namespace

extern "C" {

ZC_API int zc2_write_value(ZCClient* client, int type, int count, const int* ids, double time,
                           const short* status, const double* values, int* errors) {
    WriteItems w{type, count, ids, false, nullptr, nullptr, time, status, values};
    if (!acceptable(client, w) || (count > 0 && (status == nullptr || errors == nullptr)))
        return ZC_ERR_INVALID;
    return guarded([&] { return write_by_id(*client, w, errors); });
}

ZC_API int zc2_write_value_tm(ZCClient* client, int type, int count, const int* ids,
                              const double* times, const short* status, const double* values,
                              int* errors) {
    WriteItems w{type, count, ids, false, nullptr, times, 0, status, values};
    if (!acceptable(client, w) ||
        (count > 0 && (times == nullptr || status == nullptr || errors == nullptr)))
        return ZC_ERR_INVALID;
    return guarded([&] { return write_by_id(*client, w, errors); });
}

ZC_API int zc2_write_value_tm_byname(ZCClient* client, int type, int count,
                                     const char* const* names, const double* times,
                                     const short* status, const double* values, int* errors) {
    WriteItems w{type, count, nullptr, false, names, times, 0, status, values};
    if (!acceptable(client, w) ||
        (count > 0 && (names == nullptr || times == nullptr || status == nullptr ||
                       errors == nullptr || !zc_names_fit(names, count))))
        return ZC_ERR_INVALID;
    return guarded([&] { return write_by_name(*client, w, errors); });
}

ZC_API int zc2_write_value_one(ZCClient* client, int type, int count, int id,
                               const double* times, const double* values, int* error) {
    WriteItems w{type, count, &id, true, nullptr, times, 0, nullptr, values};
    if (!acceptable(client, w) ||
        (count > 0 && (times == nullptr || error == nullptr)))
        return ZC_ERR_INVALID;
    return guarded([&] { return write_one_point(*client, w, error); });
}

ZC_API int zc2_write_value_only(ZCClient* client, int type, int count, const int* ids,
                                double time, void* /*ignored*/, const double* values) {
    WriteItems w{type, count, ids, false, nullptr, nullptr, time, nullptr, values, false};
    if (!acceptable(client, w)) return ZC_ERR_INVALID;
    return guarded([&] { return write_values_only(*client, w); });
}

}  // extern "C"
