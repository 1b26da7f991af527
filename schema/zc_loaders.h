// The scheme step and the four loading commands that a connection runs
// after login (and before each name resolution of the object API).
//
// Every request is a query command (110) in the fixed-width frame, written
// after a reset of both buffer sides and sent with end-of-message. The
// loaders read their own reply heads, never mark the connection broken and
// print nothing but the lines named below (each the text, a newline and a
// flush on the standard error stream).
//
// A scheme lacking a class the loaders need (kind 0 for the root, 1 for
// databases, 16 for nodes, 15 for the server list when it is asked for)
// fails the load instead of building objects without a class: the tree
// load with "load server error" and 1 when there is no root class, the
// other loaders with -97 as soon as an entry needs the missing class.
#pragma once

#include <cstdint>
#include <vector>

#include "connection/zc_address_registry.h"
#include "connection/zc_connection.h"

// Loads the scheme of the connection's address once per process (not
// behind a gateway), then, holding the tree lock, takes the registry's
// server version and scheme and loads the object tree (not behind a
// gateway). 0; 1 when the scheme could not be loaded; else the tree load's
// result. The connection's state becomes 0 on success, -1 otherwise.
// This is the function installed as the connection's scheme step; the
// object API calls it before resolving a name.
int scheme_step(ZCConnection& connection);

// Holding the entry's lock: 0 when the entry is loaded or the scheme
// command succeeded (the entry is then loaded); 1 and "load scheme error"
// otherwise. The entry's scheme is replaced as soon as the reply's
// preamble has been read, also when a later part fails.
int load_scheme(ZCRegistryEntry& entry, ZCConnection& connection);

// Rebuilds the tree from nothing: the root (ID -2, name "."), the server
// list, then per server its databases and per database its nodes.
// 0; the server list's code; or 1 after "load database error" / "load node
// error" and "load server error". On failure the connection has no tree.
int load_tree(ZCConnection& connection);

// Fills an empty server list: from the server when its greeting lacked the
// banner and `version` is 0x30200 or above, else the connection's own
// address as the single entry with id 0. 0 or -97 (entries read so far
// stay).
int load_server_list(ZCConnection& connection, int32_t version);

// The databases of one server into the tree's root (a database replaces
// one of the same name); their IDs, in order, into `database_ids`. 0 or -97.
int load_databases(ZCConnection& connection, int32_t server_id,
                   std::vector<int32_t>& database_ids);

// The nodes of one database of the tree. 0, -10 when the root has no
// child with that ID, or -97.
int load_nodes(ZCConnection& connection, int32_t database_id);

// Installs the scheme step and the routing's tree lookups for every
// connection created from now on. Idempotent and thread-safe; zc2_init
// calls it, and so must any other entry point that makes connections on its
// own before zc2_init has run.
void zc_schema_install();
