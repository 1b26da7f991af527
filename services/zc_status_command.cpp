// Status commands: chosen bits of points' current status words (and, for
// force and command 6, their values) changed through an "Update" of the
// "Realtime" table, one row per point, on the connection of the first point.
// The reply's "EC" column gives one code per row, in request order.
#include "commands/zc_write_command.h"
#include "connection/zc_client.h"
#include "connection/zc_routing.h"
#include "services/zc_table_exchange.h"
#include "zcapi4.h"

namespace {

struct CommandShape {
    int64_t bit;         // the status bit it changes; -1: the whole word
    bool sends_value;    // "AV" column
    const char* option;  // "Option"
};

constexpr CommandShape kShapes[6] = {
    {0x0020, false, "mmi"}, {0x0040, false, "mmi"}, {0x2000, false, "mmi"},
    {0x0100, true, "mmi"},  {0x0100, false, "mmi"}, {-1, true, "control"},
};

// The points, by id or by name.
struct Targets {
    int count = 0;
    const int* ids = nullptr;
    const char* const* names = nullptr;
};

// Commands 1 and 5 always clear their bit, command 4 always sets it.
int effective_flag(int command, int flag) {
    if (command == 1 || command == 5) return 0;
    if (command == 4) return 1;
    return flag;
}

// The request's table with one row per point; null when memory runs out.
ZCBaseObject* build_rows(ZCBaseObject* t, int command, const Targets& p, int flag,
                         const double* values, int* results) {
    const CommandShape& shape = kShapes[command - 1];
    const bool by_name = p.names != nullptr;
    const bool whole_word = shape.bit == -1;
    if (zc2_add_column(t, by_name ? "GN" : "ID", by_name ? VALUE_STRING : VALUE_INT32, 0, 0,
                       nullptr, nullptr) != 0 ||
        zc2_add_column(t, "DS", VALUE_INT16, 0, whole_word ? 0 : 1, nullptr, nullptr) != 0 ||
        (shape.sends_value &&
         zc2_add_column(t, "AV", VALUE_VARIANT, 0, 0, nullptr, nullptr) != 0))
        return nullptr;
    const int64_t written = whole_word || effective_flag(command, flag) == 0 ? 0 : shape.bit;
    for (int i = 0; i < p.count; ++i) {
        if (zc2_append_row(t) != 0) return nullptr;
        if (by_name)
            zc2_bind_string(t, 0, p.names[i]);
        else
            zc2_bind_int(t, 0, p.ids[i], -1);
        zc2_bind_int(t, 1, written, shape.bit);
        if (shape.sends_value) zc2_bind_double(t, 2, values[i]);
        results[i] = -1;
    }
    return t;
}

// Copies "EC" into results when the reply holds exactly one row per point.
void copy_codes(ZCBaseObject* rows, int count, int* results) {
    const int ec = zc2_column_index(rows, "EC");
    if (ec < 0 || zc2_row_count(rows) != count) return;
    for (int i = 0; i < count; ++i) {
        zc2_set_rowid(rows, i);
        results[i] = static_cast<int>(zc2_column_int(rows, ec));
    }
}

int run(ZCClient& client, int command, const Targets& p, int flag, const double* values,
        int* results) {
    ZCConnection* connection = p.names ? route_by_name(client, p.names[0])
                                       : route_by_id(client, p.ids[0]);
    if (connection == nullptr || !connection->ready()) return ZC_ERR_NOT_CONNECTED;
    ZCMessagePtr request = zc_new_table_request("Realtime", "Update");
    ZCBaseObject* table = request ? zc2_get_table(request.get()) : nullptr;
    if (table == nullptr || !build_rows(table, command, p, flag, values, results))
        return ZC_ERR_NO_MEMORY;
    zc2_set_option(request.get(), "Option", kShapes[command - 1].option);
    ZCTableReply reply = zc_table_exchange(connection, *request, table);
    if (reply.rc != 0) return reply.rc;
    ZCBaseObject* rows = reply.table();
    if (rows == nullptr) return zc2_get_errno(reply.response.get());
    if (reply.content_rc == 0) copy_codes(rows, p.count, results);
    return 0;
}

int status_command(ZCClient* client, int command, const Targets& p, int flag,
                   const double* values, int* results) {
    if (p.count == 0) return 0;
    if (command < 1 || command > 6) return ZC_ERR_NO_OBJECT;
    if (client == nullptr || p.count < 0 || results == nullptr ||
        (p.ids == nullptr && p.names == nullptr) ||
        (kShapes[command - 1].sends_value && values == nullptr))
        return ZC_ERR_INVALID;
    return zc_guarded([&] { return run(*client, command, p, flag, values, results); });
}

Targets by_id(int count, const int* ids) { return {count, ids, nullptr}; }
// A null names array stays distinguishable from "by id".
Targets by_name(int count, const char* const* names) {
    return {count, nullptr, names};
}

}  // namespace

extern "C" {

ZC_API int zc2_command(ZCClient* client, int command, int count, const int* ids, int flag,
                       const double* values, int* results) {
    return status_command(client, command, by_id(count, ids), flag, values, results);
}

ZC_API int zc2_command_tags(ZCClient* client, int command, int count, const char* const* names,
                            int flag, const double* values, int* results) {
    return status_command(client, command, by_name(count, names), flag, values, results);
}

ZC_API int zc2_force(ZCClient* client, int count, const int* ids, const double* values,
                     int* results) {
    return zc2_command(client, 4, count, ids, 1, values, results);
}

ZC_API int zc2_force_tags(ZCClient* client, int count, const char* const* names,
                          const double* values, int* results) {
    return zc2_command_tags(client, 4, count, names, 1, values, results);
}

ZC_API int zc2_clear_force(ZCClient* client, int count, const int* ids, int* results) {
    return zc2_command(client, 5, count, ids, 0, nullptr, results);
}

ZC_API int zc2_clear_force_tags(ZCClient* client, int count, const char* const* names,
                                int* results) {
    return zc2_command_tags(client, 5, count, names, 0, nullptr, results);
}

ZC_API int zc2_custom_control(ZCClient* client, int count, const int* ids, int flag,
                              int* results) {
    return zc2_command(client, 3, count, ids, flag, nullptr, results);
}

ZC_API int zc2_custom_control_tags(ZCClient* client, int count, const char* const* names,
                                   int flag, int* results) {
    return zc2_command_tags(client, 3, count, names, flag, nullptr, results);
}

}  // extern "C"
