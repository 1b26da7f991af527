// Routing across a cluster. The server list is the client's copy of what the
// primary connection learned while loading its tree; the tree itself (which
// database lives on which server) is reached through the lookups that
// schema/ installs (zc_tree_lookup.h).
#include "connection/zc_routing.h"

#include <string_view>

#include "connection/zc_address_registry.h"
#include "connection/zc_client.h"
#include "connection/zc_tree_lookup.h"

namespace {

ZCConnection* pick(ZCClient& client, ZCConnection* connection) {
    client.current = connection;
    client.routed = 1;
    return connection;
}

// A lone server that is the primary one: no second connection is made.
bool only_the_primary(const ZCClient& client) {
    return client.servers.empty() ||
           (client.servers.size() == 1 && client.servers.front().primary);
}

// A connection that broke, or whose peer has gone meanwhile, is reopened.
bool usable_or_reopened(ZCConnection& connection) {
    if (connection.ready() && !connection.endpoint.probe_closed()) return true;
    connection.state = ZCConnection::kBroken;
    return connection.reconnect() == 0;
}

// A new connection to the entry's address with the client's parameters,
// made and opened as zc2_init makes the primary one; null when it failed.
ZCConnectionPtr open_entry(const ZCClient& client, const ZCServerEntry& entry) {
    if (!zc_address_usable(entry.host.empty() ? nullptr : entry.host.c_str(), entry.port))
        return nullptr;
    registry_entry(entry.host, entry.port);
    auto c = ZCConnection::create(entry.host.c_str(), static_cast<uint32_t>(client.options),
                                  entry.port, client.timeout, client.user.c_str(),
                                  client.password.c_str());
    if (!c || c->open() != 0) return nullptr;
    return ZCConnectionPtr(c.release());
}

// The part of a point name that names its database: the text before the
// first '.', or the whole name when there is none or it comes first.
std::string_view database_part(std::string_view name) {
    size_t dot = name.find('.');
    return (dot == std::string_view::npos || dot == 0) ? name : name.substr(0, dot);
}

}  // namespace

ZCConnection* route_to_server(ZCClient& client, int32_t server_id) {
    if (only_the_primary(client)) return pick(client, client.primary.get());
    ZCServerEntry* entry = nullptr;
    for (ZCServerEntry& e : client.servers) {
        if (e.id == server_id) {
            entry = &e;
            break;
        }
    }
    if (entry == nullptr) return nullptr;
    if (entry->connection) {
        if (!usable_or_reopened(*entry->connection)) return nullptr;
        return pick(client, entry->connection.get());
    }
    entry->connection = open_entry(client, *entry);
    return pick(client, entry->connection.get());
}

ZCConnection* route_by_id(ZCClient& client, int32_t point_id) {
    if (client.servers.empty()) return client.primary.get();
    ZCTreeDatabase database;
    if (point_id != -1 && client.primary &&
        zc_tree_database_by_id(client.primary->tree, static_cast<int32_t>(point_id & 0xFFE00000),
                               database))
        return route_to_server(client, database.server_id);
    return route_to_server(client, -1);
}

// The database number is the ID's top 11 bits; masking keeps it in 0-2047
// also for database numbers from 1024 on (whose IDs are negative).
void lookup_name(ZCClient& client, const char* name, int32_t& server_id, int32_t& database) {
    server_id = 0;
    database = -1;
    if (client.servers.empty()) return;
    server_id = -1;
    ZCTreeDatabase found;
    if (name == nullptr || !client.primary ||
        !zc_tree_database_by_name(client.primary->tree, database_part(name), found))
        return;
    server_id = found.server_id;
    database = (found.id >> 21) & 0x7FF;
}

ZCConnection* route_by_name(ZCClient& client, const char* name) {
    if (client.servers.empty()) return client.primary.get();
    int32_t server_id = -1;
    int32_t database = -1;
    lookup_name(client, name, server_id, database);
    return route_to_server(client, server_id);
}
