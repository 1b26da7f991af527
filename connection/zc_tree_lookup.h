// What routing needs from the primary connection's object tree: the
// database that an id or a name designates, with the server that holds it.
//
// Layering: the tree is made of schema/ types, and schema/ sits above this
// layer, so routing cannot look into it directly. As with the scheme step
// (zc_connection.h), schema/ hands the two lookups down as plain function
// pointers: zc_schema_install() installs them together with the scheme
// step, and zc2_init (which lives in schema/ for that reason) calls it
// before it creates the first connection. Without installed lookups the
// tree counts as absent: routing then behaves as for a connection without
// a tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

// A database of the tree, as routing sees it.
struct ZCTreeDatabase {
    int32_t id = -1;         // its ID: database number in bits 31-21
    int32_t server_id = -1;  // the server list entry that holds it
};

struct ZCTreeLookups {
    // The root's child whose ID is `id` (exact).
    bool (*by_id)(const std::shared_ptr<void>& tree, int32_t id, ZCTreeDatabase& out) = nullptr;
    // The root's child named `name` (upper-cased before the lookup).
    bool (*by_name)(const std::shared_ptr<void>& tree, std::string_view name,
                    ZCTreeDatabase& out) = nullptr;
};

// Safe to call from any thread; takes effect for the next lookup.
void zc_install_tree_lookups(const ZCTreeLookups& lookups);

// Through the installed lookups; false when none is installed, the tree is
// empty or the database is unknown.
bool zc_tree_database_by_id(const std::shared_ptr<void>& tree, int32_t id, ZCTreeDatabase& out);
bool zc_tree_database_by_name(const std::shared_ptr<void>& tree, std::string_view name,
                              ZCTreeDatabase& out);
