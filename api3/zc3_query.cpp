// Queries of current values, point definitions, ids and children: each a
// prepared "Select" (children: "ExecSQL") returned without being sent.
#include <string>

#include "api3/zc3_request.h"

namespace {

using zc3::result_of;

// Selects every column ("*") of the table, keyed by the given ids. Null ids or a count of zero or
// below set no keys.
ZC3Result* select_all(ZCClient* server, const char* table, const int* ids, int count) {
    service_t* request = zc3::new_request("Select");
    const bool built = request && zc3::attach_table(request, table, true) && zc3::set_id_keys(request, ids, count);
    return result_of(server, request, built);
}

// The group's first-column texts become string keys, and null cells are skipped.
ZC3Result* select_all(ZCClient* server, const char* table, ZCBaseObject* group) {
    service_t* request = zc3::new_request("Select");
    const bool built = request && zc3::attach_table(request, table, true) && zc3::set_group_keys(request, group);
    return result_of(server, request, built);
}

// The field of one object by id; false when the object or field is not
// there.
bool object_text(ZCClient* server, int id, const char* code, char (&text)[256]) {
    ZCObject* object = nullptr;
    int error = 0;
    text[0] = 0;
    // The error output is not inspected. Failure shows only as a nonzero return, a null object or
    // a missing field.
    const bool found = zc2_get_object_byid(server, 1, &id, &object, &error) == 0 && object &&
                       zc2_object_get_string(object, code, text, sizeof text) == 0;
    // The object is freed on both paths.
    zc2_free_object(object);
    return found;
}

// The node's global name, or empty when it cannot be looked up. A node
// class without a "GN" field still names its node: database name, '.',
// node name.
std::string global_name(ZCClient* server, int node_id) {
    // Without a server, no name is returned, and children then builds the pattern from an empty
    // name.
    if (!server) return {};
    char name[256];
    if (object_text(server, node_id, "GN", name)) return name;
    char node[256], database[256];
    // Clears the low 21 bits of the id. For example, 0x00600007 becomes 0x00600000.
    const int database_id = static_cast<int>(static_cast<unsigned>(node_id) & 0xFFE00000u);
    // An id whose low 21 bits are already zero equals its own database id and gets an empty name.
    if (database_id == node_id || !object_text(server, node_id, "PN", node) ||
        !object_text(server, database_id, "PN", database))
        return {};
    return std::string(database) + "." + node;
}

// Builds an "ExecSQL" request for the rows whose GN starts with the node's name and a dot. For
// example, node "db.n1" gives "where GN like 'db.n1.%'". global_name may look objects up on the
// server now, even though this request is only prepared.
ZC3Result* children(ZCClient* server, int node_id, const char* table) {
    service_t* request = zc3::new_request("ExecSQL");
    bool built = request != nullptr;
    if (built) {
        try {
            const std::string sql = std::string("Select * from ") + table + " where GN like '" +
                                    global_name(server, node_id) + ".%'";
            zc2_set_option(request, "SQL", sql.c_str());
            built = zc2_get_option_value(request, "SQL") != nullptr;
        } catch (const std::bad_alloc&) {
            built = false;
        }
    }
    return result_of(server, request, built);
}

}  // namespace

extern "C" {

ZC_API ZC3Result* zc3_get_value(ZCClient* server, const int* ids, int count) {
    return select_all(server, "Realtime", ids, count);
}

ZC_API ZC3Result* zc3_get_value_g(ZCClient* server, ZCBaseObject* group) {
    return select_all(server, "Realtime", group);
}

ZC_API ZC3Result* zc3_get_info(ZCClient* server, const int* ids, int count) {
    return select_all(server, "Point", ids, count);
}

ZC_API ZC3Result* zc3_get_info_g(ZCClient* server, ZCBaseObject* group) {
    return select_all(server, "Point", group);
}

// Returns null for a missing server or group before anything is built. It asks for the "GN" and
// "ID" columns only, not "*".
ZC_API ZC3Result* zc3_get_id_g(ZCClient* server, ZCBaseObject* group) {
    if (!server || !group) return nullptr;
    service_t* request = zc3::new_request("Select");
    bool built = request && zc3::attach_table(request, "Point", false);
    if (built) {
        ZCBaseObject* table = zc2_get_table(request);
        built = zc2_add_column(table, "GN", VALUE_STRING, 0, 0, nullptr, nullptr) == 0 &&
                zc2_add_column(table, "ID", VALUE_INT32, 0, 0, nullptr, nullptr) == 0 &&
                zc3::set_group_keys(request, group);
    }
    return result_of(server, request, built);
}

ZC_API ZC3Result* zc3_get_child_info(ZCClient* server, int node_id) { return children(server, node_id, "Point"); }

ZC_API ZC3Result* zc3_get_child_value(ZCClient* server, int node_id) {
    return children(server, node_id, "Realtime");
}

}  // extern "C"
