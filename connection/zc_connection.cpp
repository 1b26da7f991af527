// ZCConnection life cycle: create, open, reconnect, try_connect, mark_broken,
// destroy, and the installation point of the scheme step.
#include "connection/zc_connection.h"

#include <atomic>
#include <new>

namespace {

std::atomic<ZCSchemeStep> g_scheme_step{nullptr};

}  // namespace

void zc_install_scheme_step(ZCSchemeStep step) { g_scheme_step.store(step); }

ZCSchemeStep zc_installed_scheme_step() { return g_scheme_step.load(); }

void ZCConnectionDeleter::operator()(ZCConnection* connection) const { delete connection; }

std::unique_ptr<ZCConnection> ZCConnection::create(const char* host, uint32_t options, int port,
                                                   int timeout, const char* user,
                                                   const char* password) {
    if (host == nullptr) return nullptr;
    std::unique_ptr<ZCConnection> c(new (std::nothrow) ZCConnection());
    if (!c || !c->buffer.valid()) return nullptr;
    c->options = options;
    c->timeout = timeout;
    c->time_as_double = (options & ZC_OPT_TIME_DOUBLE) != 0 || (options & ZC_OPT_TIME_INT) == 0;
    c->user = user != nullptr ? user : "sis";
    c->password = password != nullptr ? password : "";
    c->host = host;
    c->port = port;
    c->endpoint.timeout = timeout;
    c->stream.bind(&c->endpoint);
    c->buffer.set_stream(&c->stream);
    c->scheme_step = zc_installed_scheme_step();
    return c;
}

// The tree goes before the scheme: its objects are laid out by the scheme's
// classes.
ZCConnection::~ZCConnection() {
    mark_broken();
    std::lock_guard<std::recursive_mutex> hold(tree_lock);
    tree.reset();
    scheme.reset();
}

void ZCConnection::mark_broken() {
    state = kBroken;
    endpoint.close();
}

int ZCConnection::open() {
    int rc = connect_step();
    if (rc == 0) rc = run_handshake();
    if (rc != 0) return rc;
    if (options & ZC_OPT_COMPRESS) buffer.set_compression(protocol_level);
    if (is_gateway() || (options & ZC_OPT_NO_SCHEME) != 0) return 0;
    // No step installed (schema/ not linked in): the connection is complete
    // after login, as with option 0x400.
    if (scheme_step == nullptr) return 0;
    return scheme_step(*this);
}

int ZCConnection::reconnect() {
    mark_broken();
    return open();
}

int ZCConnection::try_connect() {
    if (state == kReady && !endpoint.probe_closed()) return 0;
    state = kBroken;
    return reconnect();
}
