// How zccli connects: the option bits and the call to zc2_init.
#include <cstdio>

#include "zccli.h"

namespace zccli {

namespace {
constexpr int kIsoGateway = 0x1;
constexpr int kCompress = 0x10;
constexpr int kPrintConnectFailures = 0x100;
// Skips loading the scheme and object tree, for the subcommands that need
// neither (and so still work against a server whose scheme fails to load).
constexpr int kNoScheme = 0x400;
}  // namespace

int connect_options(const Options& o) {
    int bits = kPrintConnectFailures;
    if (!o.load_scheme) bits |= kNoScheme;
    if (o.compress) bits |= kCompress;
    // A wall gateway announces itself with its first byte; only an iso
    // gateway has to be named.
    if (o.gateway == "iso") bits |= kIsoGateway;
    return bits;
}

bool has_schema(const Options& o) { return o.load_scheme && o.gateway.empty(); }

ZCClient* connect(const Options& o) {
    ZCClient* client = zc2_init(connect_options(o), o.host.c_str(), o.port, o.timeout, o.user.c_str(),
                                o.password.c_str(), nullptr, 0);
    // zc2_init reports failures only by a null handle; the library has
    // already printed the connect or login line with its code.
    if (!client)
        std::fprintf(stderr, "zccli: no connection to %s:%d (connect, handshake or login failed; see above)\n",
                     o.host.c_str(), o.port);
    return client;
}

}  // namespace zccli
