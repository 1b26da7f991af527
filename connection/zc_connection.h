// ZCConnection: one TCP connection to one server. It owns the socket
// endpoint, the stream and the block buffer; `open` connects with a timeout,
// finds out which kind of server answers (a normal server greeting with a
// block, or an `iso` / `wall` gateway speaking single bytes), logs in with
// the SHA-1 challenge answer and switches compression on.
//
// Layering: loading the scheme and the object tree belongs to schema/, which
// sits above this layer and itself runs its loaders over a connection. To
// keep the include graph one-way, the scheme step is handed to the
// connection as a plain function pointer (`ZCSchemeStep`): schema/ installs
// it once with zc_install_scheme_step(), every connection created afterwards
// takes a copy, and `open` calls it after login. A null step means "no
// scheme step": `open` then behaves as with option 0x400. For the same
// reason the scheme reference and the object tree are held here as opaque
// std::shared_ptr<void>; schema/ stores its own types in them (a
// std::shared_ptr<ZCScheme> / <ZCRoot> converts implicitly) and casts them
// back with std::static_pointer_cast. std::shared_ptr's counted reference
// gives the "count under its own lock" that other threads rely on.
//
// Linux needs no socket library start-up (the one-time Winsock start of the
// original platform has no counterpart), and SIGPIPE cannot reach the
// caller: the endpoint sends with MSG_NOSIGNAL.
//
// One thread at a time uses a connection; only the tree lock is taken, by
// the scheme step.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "connection/zc_server_entry.h"
#include "transport/zc_buffer.h"
#include "transport/zc_socket.h"
#include "transport/zc_socket_stream.h"

class ZCConnection;

// Loads the scheme (once per address) and the connection's object tree:
// 0, 1 when the scheme could not be loaded, or the tree loading's result.
using ZCSchemeStep = int (*)(ZCConnection& connection);

// The step given to connections created from now on (null: none). Safe to
// call from any thread.
void zc_install_scheme_step(ZCSchemeStep step);
ZCSchemeStep zc_installed_scheme_step();

// Option bits of zc2_init.
enum : uint32_t {
    ZC_OPT_ISO = 0x1,            // behind an `iso` gateway: skip the greeting
    ZC_OPT_WALL = 0x2,           // set only by the `wall` handshake
    ZC_OPT_GATEWAY_MASK = 0x3,
    ZC_OPT_COMPRESS = 0x10,      // compression := protocol level after login
    ZC_OPT_FAST_CONNECT = 0x20,  // connect timeout 50 ms
    ZC_OPT_TIME_INT = 0x40,      // start with 4-byte timestamps
    ZC_OPT_TIME_DOUBLE = 0x80,   // start with 8-byte timestamps
    ZC_OPT_TRACE_CONNECT = 0x100,  // print connect failures
    ZC_OPT_NO_SCHEME = 0x400,    // skip the scheme step after login
};

class ZCConnection {
public:
    static constexpr int32_t kInitialVersion = 0x30000;  // before any greeting
    static constexpr int32_t kGreetedVersion = 0x30200;  // a block greeting arrived
    static constexpr int32_t kReady = 0;
    static constexpr int32_t kBroken = -1;

    // --- fields, in the order the protocol documentation keeps them ---
    std::vector<ZCServerEntry> servers;  // the cluster's servers (filled by schema/)
    uint32_t options = 0;                // zc2_init option bits; bits 0-1 by the handshake
    int32_t timeout = 0;                 // I/O timeout, seconds; <= 0 blocking
    int32_t server_version = kInitialVersion;
    int32_t state = kBroken;             // 0 ready, -1 broken or not connected
    int32_t handshake = 0;               // 0; 0x100 iso; 0x2FF / 0x201 wall
    bool time_as_double = true;          // 8-byte times in binary commands
    int32_t protocol_level = 0;          // 0, 1 or 2 from the greeting
    bool banner_matched = true;          // the greeting began with the banner
    std::string user;
    std::string password;
    std::string host;
    int32_t port = 0;
    ZCSocket endpoint;
    ZCSocketStream stream;               // bound to endpoint
    ZCBuffer buffer;                     // bound to stream
    std::shared_ptr<void> scheme;        // ZCScheme, owned by schema/
    std::shared_ptr<void> tree;          // ZCRoot, owned by schema/
    std::recursive_mutex tree_lock;      // held while scheme and tree are replaced
    ZCSchemeStep scheme_step = nullptr;  // see the header comment

    // Builds the connection without connecting (state -1). Null user gives
    // "sis", null password an empty one. Null when the buffer's memory could
    // not be had (or host is null).
    static std::unique_ptr<ZCConnection> create(const char* host, uint32_t options, int port,
                                                int timeout, const char* user,
                                                const char* password);
    // destroy: marks broken and releases tree, scheme, buffer and socket.
    ~ZCConnection();
    ZCConnection(const ZCConnection&) = delete;
    ZCConnection& operator=(const ZCConnection&) = delete;

    // Connect, handshake, login, compression, scheme step. 0, or the first
    // failure's code (may be positive: a socket error number, the server's
    // login refusal, 1 for a scheme that could not be loaded).
    int open();
    // mark_broken, then open again from the connect step.
    int reconnect();
    // 0 when ready and the peer is still there; otherwise reconnect().
    int try_connect();
    // State -1 and the socket closed. Every failed exchange ends here.
    void mark_broken();

    bool ready() const { return state == kReady; }
    // Behind a gateway (`iso` or `wall`): option bits 0-1 not both clear.
    bool is_gateway() const { return (options & ZC_OPT_GATEWAY_MASK) != 0; }

private:
    ZCConnection() = default;

    int connect_step();
    int run_handshake();
    int greeting_or_wall();
    int iso_handshake();
    int wall_handshake();
    int exchange_byte(uint8_t value);
    int login();
    int read_greeting();
    int send_login_record(const uint8_t* challenge);
    int read_login_reply();
};

// Connect timeout in milliseconds: 50 with option 0x20; else timeout x 100
// but at least 500 when the timeout is positive; else 3000.
int zc_connect_timeout_ms(uint32_t options, int timeout);
