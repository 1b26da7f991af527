// Routing while no tree lookups are installed: every request goes to the
// primary connection (the empty-server-list rule). The cluster routing
// completes this file.
#include "connection/zc_routing.h"

#include "connection/zc_client.h"

ZCConnection* route_to_server(ZCClient& client, int32_t /*server_id*/) {
    client.routed = 1;
    client.current = client.primary.get();
    return client.primary.get();
}

ZCConnection* route_by_id(ZCClient& client, int32_t /*point_id*/) {
    return client.primary.get();
}

void lookup_name(ZCClient& /*client*/, const char* /*name*/, int32_t& server_id,
                 int32_t& database) {
    server_id = 0;
    database = -1;
}

ZCConnection* route_by_name(ZCClient& client, const char* /*name*/) {
    return client.primary.get();
}
