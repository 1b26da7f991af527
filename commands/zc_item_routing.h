// How the binary commands pick their connection and database number from
// the first item of a request, shared by the value, history and alarm
// commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ZCClient;
class ZCConnection;

// The database number of an id: its top 11 bits.
inline uint16_t zc_database_of_id(int32_t id) {
    return static_cast<uint16_t>((static_cast<uint32_t>(id) >> 21) & 0x7FF);
}

// Routes a command by its first name: -10 when lookup_name does not know
// the name's database (negative server id); otherwise 0 with the connection
// route_by_name gives (null when it cannot be had: the command's begin()
// then returns -98) and the database number lookup_name gives (-1, sent as
// 0xFFFF, when the client knows no server list).
int zc_route_by_first_name(ZCClient& client, const char* first, ZCConnection*& connection,
                           int32_t& database);

// The database number that the connection's own tree gives for the database
// part of `name` (the text before its first '.'; the whole name when there
// is none or it comes first); 0x7FF when the tree does not know it or the
// connection has no tree.
uint16_t zc_tree_database_number(ZCConnection& connection, std::string_view name);

// Names go on the wire as strings with a 16-bit length: a longer name (or a
// null one) cannot be sent, and is refused before anything is written.
constexpr size_t kZCMaxWireName = 0xFFFF;
bool zc_names_fit(const std::vector<std::string>& names);
bool zc_names_fit(const char* const* names, int count);
