// A scripted server for byte-exact tests: a loopback listener on an
// ephemeral port whose thread accepts one connection per script, in order,
// and runs the script against it. A script sends exact bytes and records
// what it receives; the test reads the records after join().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The server side of one accepted connection. Every wait is bounded (5 s),
// so a client that does not behave fails the test instead of hanging it.
class PeerConn {
public:
    explicit PeerConn(int fd) : fd_(fd) {}
    ~PeerConn();
    PeerConn(const PeerConn&) = delete;
    PeerConn& operator=(const PeerConn&) = delete;

    void send(const Bytes& bytes);
    // Exactly `n` bytes, or fewer when the client closed or went quiet.
    Bytes recv(size_t n);
    // One block: its 4 header bytes and payload (not decompressed).
    Bytes recv_block();
    // True when the client closed the connection within 5 s; bytes that
    // arrive meanwhile are recorded in `late`.
    bool wait_eof();
    void close();

    Bytes late;  // bytes received by wait_eof()

private:
    int fd_;
};

class ScriptedPeer {
public:
    using Script = std::function<void(PeerConn&)>;
    explicit ScriptedPeer(std::vector<Script> scripts);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int port() const { return port_; }
    // Waits until every script ran (or no client came within 5 s).
    void join();
    int accepted() const { return accepted_; }

private:
    void run(std::vector<Script> scripts);

    int listen_fd_ = -1;
    int port_ = 0;
    int accepted_ = 0;
    std::thread thread_;
};

// --- wire bytes ---
void put_be32(Bytes& out, uint32_t v);
void put_be16(Bytes& out, uint16_t v);
uint32_t get_be32(const Bytes& in, size_t at);
Bytes concat(std::initializer_list<Bytes> parts);
// A block: end flag, compression byte, big-endian length, payload.
Bytes block(const Bytes& payload, uint8_t end_of_message = 1, uint8_t compression = 0);
// A 100-byte greeting: "zelvaCore" (or "otherCore") then " hs" when asked,
// the challenge at 64 and the version at 96.
Bytes greeting(uint32_t version, bool banner = true, bool hs = true, uint8_t challenge_seed = 1);
// The challenge that greeting(...) with this seed carries.
Bytes challenge_of(uint8_t seed);
// The 16-byte login reply with `result` at bytes 8-11.
Bytes login_reply(int32_t result);
// Words, big-endian, back to back.
Bytes words(std::initializer_list<uint32_t> ws);

// Plays a normal server up to a successful login: greeting block, reads the
// login block (stored in *login when given), sends the reply block.
void serve_login(PeerConn& peer, uint32_t version = 0x50001, bool hs = true,
                 Bytes* login = nullptr);
