// Routing a command by its first item.
#include "commands/zc_item_routing.h"

#include <cstring>

#include "connection/zc_client.h"
#include "connection/zc_routing.h"
#include "schema/zc_resolve_name.h"
#include "zcapi4.h"

int zc_route_by_first_name(ZCClient& client, const char* first, ZCConnection*& connection,
                           int32_t& database) {
    int32_t server_id = -1;
    // lookup_name sets server_id and database; a negative server id means the name is unknown, so
    // -10 is returned with the connection untouched.
    lookup_name(client, first, server_id, database);
    if (server_id < 0) return ZC_ERR_NO_OBJECT;
    connection = route_by_name(client, first);
    return 0;
}

uint16_t zc_tree_database_number(ZCConnection& connection, std::string_view name) {
    constexpr uint16_t kUnknown = 0x7FF;
    const size_t dot = name.find('.');
    // Example: "db.tag" becomes "db", while ".tag" and "db" are searched as they are.
    if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
    std::shared_ptr<ZCRoot> tree = zc_objects::tree_of(connection);
    if (!tree) return kUnknown;
    const ZCObjectImpl* database = tree->find_child_by_name(name);
    // The database number is narrowed to 16 bits.
    return database ? static_cast<uint16_t>(database->database_number()) : kUnknown;
}

bool zc_names_fit(const std::vector<std::string>& names) {
    // An empty list fits.
    for (const std::string& name : names)
        if (name.size() > kZCMaxWireName) return false;
    return true;
}

bool zc_names_fit(const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (names[i] == nullptr || std::strlen(names[i]) > kZCMaxWireName) return false;
    return true;
}
