// The exported client-handle functions. No exception leaves them.
#include <cstring>
#include <new>

#include "connection/zc_client.h"
#include "zcapi4.h"

extern "C" {

// zc2_init is in schema/zc_init_export.cpp: it wires the scheme layer in.

ZC_API void zc2_close(ZCClient* client) {
    // A null handle is accepted and ignored.
    if (client == nullptr) return;
    // current can point at the primary or at a server entry's connection, so it is dropped before
    // either one is destroyed.
    client->current = nullptr;
    client->servers.clear();  // every entry's own connection first
    client->primary.reset();
    delete client;
}

ZC_API int zc2_status(ZCClient* client) {
    // The status is that of the connection the last request used, which need not be the primary.
    ZCConnection* c = client != nullptr ? client->in_use() : nullptr;
    if (c == nullptr || !c->ready()) return ZC_ERR_INVALID;
    // A peer that has closed is only found by probing; marking the connection broken makes later
    // commands see it as well.
    if (c->endpoint.probe_closed()) {
        c->mark_broken();
        return ZC_ERR_INVALID;
    }
    return ZC_OK;
}

ZC_API int zc2_try_connect(ZCClient* client) {
    if (client == nullptr || !client->primary) return ZC_ERR_INVALID;
    try {
        return client->primary->try_connect();
    } catch (...) {  // nothing in the reconnect path throws but allocation
        // The primary is left broken rather than half reconnected.
        client->primary->mark_broken();
        return ZC_ERR_NO_MEMORY;
    }
}

ZC_API int zc2_get_host(ZCClient* client, char* buffer, int size) {
    if (client == nullptr || !client->primary || buffer == nullptr || size <= 0) {
        return ZC_ERR_INVALID;
    }
    const std::string& host = client->primary->host;
    // Room is needed for the terminator: a 9-character host needs a size of at least 10.
    if (host.size() >= static_cast<size_t>(size)) return ZC_ERR_INVALID;
    std::memcpy(buffer, host.c_str(), host.size() + 1);
    return ZC_OK;
}

ZC_API int zc2_get_port(ZCClient* client) {
    if (client == nullptr || !client->primary) return ZC_ERR_INVALID;
    return client->primary->port;
}

ZC_API int zc2_version(ZCClient* client) {
    // A missing handle gives 0 here, not an error code.
    if (client == nullptr || !client->primary) return 0;
    return client->primary->server_version;
}

ZC_API ZCBuffer* zc2_get_stream(ZCClient* client) {
    if (client == nullptr || !client->primary) return nullptr;
    return &client->primary->buffer;
}

ZC_API int zc2_get_protocol_level(ZCClient* client) {
    if (client == nullptr || !client->primary) return ZC_ERR_INVALID;
    return client->primary->protocol_level;
}

ZC_API int zc2_get_time_width(ZCClient* client) {
    if (client == nullptr || !client->primary) return ZC_ERR_INVALID;
    // The width of a time value on the wire, in bytes.
    return client->primary->time_as_double ? 8 : 4;
}

}  // extern "C"
