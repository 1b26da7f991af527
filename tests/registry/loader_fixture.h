// Scripted replies for the scheme and tree loaders: a connection whose
// buffer talks to memory instead of a socket (replies queued in advance,
// requests recorded), and the wire forms of a small test plant built by
// hand, byte by byte, independently of the code under test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "connection/zc_connection.h"
#include "transport/zc_stream.h"

namespace registry_test {

using Bytes = std::vector<uint8_t>;

Bytes be32(uint32_t v);
Bytes be16(uint16_t v);
Bytes u8(uint8_t v);
Bytes str16(const std::string& s);
// `text` zero-padded (or cut) to `width` bytes.
Bytes fixed(const std::string& text, size_t width);
Bytes cat(std::initializer_list<Bytes> parts);
// One block with the end-of-message flag around `payload`.
Bytes framed(const Bytes& payload);

// Serves queued bytes to reads and records writes; reads past the queue
// fail like a closed socket.
class ScriptStream final : public ZCStream {
public:
    Bytes input;
    size_t pos = 0;
    Bytes written;

    ZCSocket* endpoint() override { return nullptr; }
    int64_t read_some(void* buffer, size_t length) override;
    int64_t write_some(const void* data, size_t length) override;
    int read_exact(void* buffer, size_t length) override;
    int write_exact(const void* data, size_t length) override;
    int peek_byte() override;
    void reserved() override {}
    int flush() override { return 0; }
    void close() override {}
    int is_closed() override { return 0; }
};

// A created (never opened) connection whose buffer reads `stream`. Each
// fixture gets an address of its own, so its registry entry is fresh.
struct ScriptedConnection {
    explicit ScriptedConnection(uint32_t options = 0, std::string host = "");
    ~ScriptedConnection();

    // Queues one reply message.
    void reply(const Bytes& payload);
    // The payloads of the messages written so far, one per message.
    std::vector<Bytes> requests() const;
    bool all_replies_read() const { return stream.pos == stream.input.size(); }

    ScriptStream stream;
    std::unique_ptr<ZCConnection> connection;
};

// A host name no other fixture has used in this process.
std::string fresh_host();

// --- the test plant ---
// kind 0 "Root", kind 1 "Database": ID int @0, PN char(16) @4, ND int @21
//   (area 1: 25 bytes)
// kind 15 "Server": ID @0, PN char(16) @4, IP char(20) @21, PO int @42 (46)
// kind 16 "Node": ID @0, PN char(16) @4, ND int @21 (25); ED varchar(40)
// kind 17 "Link": ID @0, PN char(16) @4, ND int @21, CD int @25 (29)
// kind 32 "AX": ID @0, PN char(16) @4, ND int @21, RT byte @25 (26)
struct WireField {
    std::string code;
    int32_t area;
    int32_t type;
    int32_t offset;
    int32_t width;
};
struct WireClass {
    uint32_t id;  // low byte: the kind
    std::string name;
    std::vector<WireField> fields;
};

std::vector<WireClass> plant_classes(bool with_database = true, bool with_server = true,
                                     bool with_link = true);
Bytes scheme_reply(int32_t server_version, int32_t scheme_version, const std::string& charset,
                   const std::vector<WireClass>& classes);
Bytes scheme_request();

// Area 1 of a database (kind 1) / node (kind 16, then its ED text) / server.
Bytes database_record(int32_t id, const std::string& name);
Bytes node_record(int32_t id, const std::string& name, const std::string& description = "");
Bytes server_record(int32_t id, const std::string& ip, int32_t port);
Bytes link_record(int32_t id, const std::string& name, int32_t target);

// head (magic, 0, count), the entries as given, end magic.
Bytes list_reply(int32_t count, std::initializer_list<Bytes> entries);
// A query request: head (110, kind, database, by-name 0, count 1), one item.
Bytes query_request(uint8_t kind, uint16_t database, uint32_t item);

// The server and scheme version most tests use.
constexpr int32_t kVersion = 0x30200;

}  // namespace registry_test
