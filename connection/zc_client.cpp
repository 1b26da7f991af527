// Building a client handle: the primary connection and the server list copy.
#include "connection/zc_client.h"

#include <iostream>
#include <new>

#include "connection/zc_address_registry.h"

namespace {

// The client's copy of the server list: addresses only, the entries that
// name the primary connection's address marked primary.
void copy_servers(ZCClient& client) {
    const ZCConnection& p = *client.primary;
    for (const ZCServerEntry& e : p.servers) {
        ZCServerEntry copy = e.copy_address();
        copy.primary = e.host == p.host && e.port == p.port;
        client.servers.push_back(std::move(copy));
    }
}

}  // namespace

bool zc_address_usable(const char* host, int port) {
    constexpr int kLowestPort = 1024;
    if (host == nullptr) {
        std::cerr << "host invalid." << std::endl;
        return false;
    }
    if (port < kLowestPort) {
        std::cerr << "invalid port: " << port << std::endl;
        return false;
    }
    return true;
}

// The address is checked before it is registered, so a null host never
// reaches the registry.
std::unique_ptr<ZCClient> zc_client_create(int options, const char* host, int port,
                                           int timeout, const char* user,
                                           const char* password) {
    if (!zc_address_usable(host, port)) return nullptr;
    registry_entry(host, port);
    uint32_t opts = static_cast<uint32_t>(options) & ~ZC_OPT_WALL;
    auto primary = ZCConnection::create(host, opts, port, timeout, user, password);
    if (!primary || primary->open() != 0) return nullptr;
    std::unique_ptr<ZCClient> client(new (std::nothrow) ZCClient());
    if (!client) return nullptr;
    client->options = static_cast<int32_t>(opts);
    client->timeout = timeout;
    client->user = user != nullptr ? user : "sis";
    client->password = password != nullptr ? password : "";
    client->primary = std::move(primary);
    copy_servers(*client);
    return client;
}
