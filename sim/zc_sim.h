// zcsim: an in-process zelvaCore server for tests and demos.
//
// It plays the server's side of the wire from its own model: greeting,
// SHA-1 login, both gateway handshakes, block-framed binary commands in the
// three compression modes, table requests on the same connection
// (zc_sim_table.h), and switchable faults. It shares the transport
// (blocks, LZ4, encoders) with the client but none of the client's logic, so
// a misreading in the client cannot be mirrored here.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zcsim {

class HandlerRegistry;
class PlantModel;
class HistoryStore;
class CurrentValues;

struct User {
    std::string name;
    std::string password;
};

// None: a normal server that greets with a block.
// Iso: silent after accept; expects the byte 0x00 and echoes it.
// Wall: sends 0x07 first; echoes the client's 0xFF (or 0x01).
// WallSecond: sends 0x07 first but refuses the 0xFF exchange, so the client
//   takes the second exchange (reconnect, read a byte, exchange 0x01).
// Gateways skip the login.
enum class Gateway { None, Iso, Wall, WallSecond };

// Fault switches. Except `silent`, they apply to the replies of binary
// commands after login (or after a gateway handshake) and stay on until
// set_faults() changes them; `stall` and `close_after_bytes` apply to table
// responses as well.
struct Faults {
    int close_after_bytes = -1;  // close after N wire bytes of each reply
    bool stall = false;          // read requests, never answer
    bool wrong_magic = false;    // first word of the reply head altered
    bool wrong_count = false;    // count word of the reply head plus one
    bool wrong_end = false;      // end marker altered
    bool bad_compression = false;  // reply blocks carry compression byte 3
    bool error_reply = false;    // every reply is the error reply
    bool silent = false;         // no greeting: behaves as an iso gateway
};

// Test switches of the schema commands.
struct PlantSwitches {
    bool no_database_class = false;  // the scheme reply leaves out the kind-1 class
    bool child_kind17 = false;       // child lists (0x25) start with an entry of kind 17
    bool child_code255 = false;      // child lists carry marker 255 and a code after the first child
    bool idname_negative = false;    // id-name lists (0x24) carry id -1 after the first child
};

struct Config {
    uint16_t port = 0;  // 0: ephemeral
    std::string bind = "127.0.0.1";
    uint32_t server_version = 0x50001;
    bool banner = true;  // greeting starts with "zelvaCore"
    bool hs = true;      // greeting announces 8-byte timestamps
    std::vector<User> users = {{"sis", "deveruzer"}, {"guest", ""}};
    // Login results sent for a refused login (the connection is then closed).
    // Positive, so they cannot be confused with the client's own negative
    // codes (-1, -2, -3, -97, ...).
    int32_t wrong_password_code = 2;
    int32_t unknown_user_code = 3;
    Gateway gateway = Gateway::None;
    int reply_compression = 0;  // 0 none, 1 LZ4 frame, 2 LZ4 block
    bool trace = false;         // one line per request on stderr
    Faults faults;
    // The plant served (null: the built-in default plant). Servers given the
    // same model share it, so a change made through one is seen by all.
    std::shared_ptr<PlantModel> plant;
    // Which server of the plant this is (-1: the plant's first). It holds
    // the databases the plant gives this id; its server-list entry gets the
    // port it listens on.
    int server_id = -1;
    // Ports of server-list entries, overriding the plant's (id -> port).
    std::map<int, uint16_t> server_ports;
    PlantSwitches plant_switches;
    // Rows per batch of a table response (0 counts as 1), so tests can
    // force responses of many batches.
    size_t table_batch_rows = 1000;
};

constexpr size_t kMaxTableOptionsKept = 256;

struct Stats {
    int connections = 0;
    int logins_ok = 0;
    int logins_failed = 0;
    std::vector<std::array<uint8_t, 100>> login_records;  // raw, as received
    std::set<int> compression_bytes_seen;  // of every block after login
    std::map<std::pair<uint32_t, uint32_t>, int> requests;  // (command, kind byte)
    int64_t time_requests = 0;
    std::map<std::pair<std::string, std::string>, int> table_requests;  // (table, action)
    // "Option" of each table request as received (the first 256).
    std::vector<std::string> table_options;
    // Subscription requests ("Async" = "1") taken into effect: counted once
    // the points are subscribed or removed, so a test can wait for it.
    int subscription_requests = 0;
};

class Server {
public:
    explicit Server(Config config);
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // 0, or an errno value. Listening when it returns 0.
    int start();
    uint16_t port() const;
    // Closes the listener and every client connection; joins every thread.
    void stop();
    void set_faults(const Faults& f);
    // Closes every open client connection now; the listener stays.
    void drop_connections();
    Stats stats() const;
    // The server time it answers: the real clock, or the value of set_clock.
    uint32_t clock() const;
    // Fixed server time for tests; 0 follows the real clock again.
    void set_clock(int64_t t);

    // Why start() refused the plant (EINVAL), else empty.
    std::string plant_error() const;
    // The plant this server serves; null when it could not be loaded.
    std::shared_ptr<PlantModel> plant() const;
    // The port its server-list entry for `id` announces (for clusters whose
    // members start on ephemeral ports one after the other).
    void set_server_port(int id, uint16_t port);

    // The history this server answers reads from (generated records plus
    // written ones); history writes insert into it. Shared by nobody else.
    std::shared_ptr<HistoryStore> history() const;
    // The values clients wrote, the status commands' overrides and the flag
    // of each point's last control write.
    std::shared_ptr<CurrentValues> values() const;

    // Binary-command handlers by (command, kind byte). Add handlers before
    // start(); the system-time handlers are registered by the constructor.
    HandlerRegistry& handlers();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zcsim
