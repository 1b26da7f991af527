// ZCClient: the handle that zc2_init returns and every first-generation
// export takes. It owns the primary connection (to the server named in
// zc2_init) and, through its server list, one lazily opened connection per
// server of the cluster (zc_routing.h).
//
// No lock: one thread at a time uses a client handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "connection/zc_connection.h"
#include "connection/zc_server_entry.h"

struct ZCClient {
    // --- fields, in the order the protocol documentation keeps them ---
    int32_t options = 0;                  // zc2_init options with bit 0x2 cleared
    int32_t timeout = 0;                  // I/O timeout, seconds
    std::string user;                     // "sis" when none was given
    std::string password;                 // empty when none was given
    std::unique_ptr<ZCConnection> primary;  // to the server named in zc2_init
    ZCConnection* current = nullptr;      // the connection routing picked last
    int32_t routed = 0;                   // set once routing has picked one
    std::vector<ZCServerEntry> servers;   // copy of the primary's server list

    // The connection the last request used: the routed one, else the primary.
    ZCConnection* in_use() const { return routed ? current : primary.get(); }
};

// Checks a server address before a connection is made to it: a null host
// prints "host invalid.", a port below 1024 "invalid port: N" (each a line
// on the standard error stream). Used for the primary connection and for
// every server list entry that routing opens.
bool zc_address_usable(const char* host, int port);

// zc2_init without the C shell: validates host and port (printing "host
// invalid." / "invalid port: N"), registers the address, creates and opens
// the primary connection and builds the client. Null on any failure.
std::unique_ptr<ZCClient> zc_client_create(int options, const char* host, int port,
                                           int timeout, const char* user,
                                           const char* password);
