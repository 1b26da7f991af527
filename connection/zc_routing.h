// Routing of first-generation requests to the server that holds a point's
// database. A command by id routes with the first id of its list, a command
// by name with the first name (and writes the database number lookup_name
// gives into its head). Null means "no connection": the command returns -98.
//
// With an empty server list (a gateway, or option 0x400) or a single entry
// for the primary connection's own address (a server not asked for its
// list), every request goes to the primary connection. Otherwise each server
// entry gets a connection of its own on first use, also the entry of the
// primary server. The tree that maps databases to servers is the primary
// connection's, reached through zc_tree_lookup.h.
#pragma once

#include <cstdint>

struct ZCClient;
class ZCConnection;

// The connection of a server id, opened on first use and reopened when it
// has broken; null for an unknown id or a failed (re)open.
ZCConnection* route_to_server(ZCClient& client, int32_t server_id);
// The connection of the database of `point_id` (top 11 bits).
ZCConnection* route_by_id(ZCClient& client, int32_t point_id);
// (server id, database number) of the database named by the text before the
// first '.' of `name`: server id 0 and database -1 with an empty server list;
// both -1 when the database is unknown.
void lookup_name(ZCClient& client, const char* name, int32_t& server_id, int32_t& database);
// The connection of the database named by `name`.
ZCConnection* route_by_name(ZCClient& client, const char* name);
