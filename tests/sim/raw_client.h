// A hand-made client for pinning the simulator's bytes: plain sockets,
// blocks built and parsed here, LZ4 and SHA-1 called directly. It shares no
// code with the library's connection layer or the simulator's buffer use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rawc {

using Bytes = std::vector<uint8_t>;

struct Block {
    uint8_t eom = 0;
    uint8_t compression = 0;
    Bytes wire;     // payload as it came over the wire
    Bytes payload;  // decompressed
};

class Client {
public:
    // Connects to 127.0.0.1:port; reads time out after `timeout_ms`.
    explicit Client(uint16_t port, int timeout_ms = 5000);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    bool send_bytes(const Bytes& b);
    bool send_byte(uint8_t b) { return send_bytes({b}); }
    // Exactly n bytes, or false (timeout or closed).
    bool recv_exact(Bytes& out, size_t n);
    int recv_byte();  // 0-255, or -1
    // True when data (or EOF) arrives within ms.
    bool readable_within(int ms);
    // True when the peer has closed (EOF) within ms; data read meanwhile is dropped.
    bool closed_within(int ms);
    // Everything until EOF (at most `limit` bytes).
    Bytes read_to_eof(size_t limit = 1 << 20);

    bool send_block(const Bytes& payload, uint8_t compression = 0, uint8_t eom = 1);
    bool read_block(Block& out);
    // Blocks until one with the end flag; payloads joined.
    bool read_message(Bytes& out);

    // Greeting, login record, login reply; returns the result word or
    // INT32_MIN when an exchange failed.
    int32_t login(const std::string& user, const std::string& password);
    Bytes greeting;  // the last greeting read by login()

private:
    int fd_ = -1;
};

void put32(Bytes& b, uint32_t v);
void put16(Bytes& b, uint16_t v);
uint32_t get32(const Bytes& b, size_t at);

// magic, command, kind word, database, by-name flag, count, items, end.
Bytes command(uint32_t cmd, uint32_t kind_word, uint16_t db, uint16_t flag, uint32_t count,
              const Bytes& items = {});
// The login record for a greeting's challenge.
Bytes login_record(const Bytes& greeting, const std::string& user, const std::string& password);
std::array<uint8_t, 20> sha1(const uint8_t* data, size_t n);

Bytes lz4_block(const Bytes& in);
Bytes lz4_frame(const Bytes& in);

}  // namespace rawc
