// ZCServerEntry: one server of a cluster, as a connection learned it from the
// server list and as the client handle keeps it for routing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ZCConnection;

// Out of line so that an entry can own a connection while ZCConnection itself
// holds a vector of entries (the two types refer to each other).
struct ZCConnectionDeleter {
    void operator()(ZCConnection* connection) const;
};
using ZCConnectionPtr = std::unique_ptr<ZCConnection, ZCConnectionDeleter>;

struct ZCServerEntry {
    int32_t id = 0;              // server id from the server list; 0 for a lone server
    int32_t port = 0;            // TCP port
    std::string host;            // host name or address
    ZCConnectionPtr connection;  // opened on the first request routed here
    bool primary = false;        // same host and port as the primary connection

    ZCServerEntry() = default;
    ZCServerEntry(int32_t id_, int32_t port_, std::string host_)
        : id(id_), port(port_), host(std::move(host_)) {}
    ZCServerEntry(ZCServerEntry&&) = default;
    ZCServerEntry& operator=(ZCServerEntry&&) = default;

    // The entry's address without its connection (the client copies the
    // primary connection's list this way).
    ZCServerEntry copy_address() const { return ZCServerEntry(id, port, host); }
};
