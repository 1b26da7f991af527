/*
 * Byte-exact scripted server traffic for the loader tests. Big-endian field helpers build scheme
 * replies, list replies and the records inside them. ScriptedConnection wraps each reply in a
 * 4-byte block head and queues it on a ScriptStream, which it installs as the connection's buffer
 * stream. Everything the connection writes is collected and split back into whole request
 * messages. Replies must be queued before the call that reads them, and the stream never blocks:
 * once its input runs out, reads fail as they would on a closed socket.
 */
#include "loader_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "transport/zc_buffer.h"

namespace registry_test {

// Most significant byte first, so be32(0x01020304) yields {1, 2, 3, 4}.
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes u8(uint8_t v) { return {v}; }

// Two-byte big-endian length, then the raw characters with no terminator; "UTF-8" gives 00 05 plus
// five bytes, seven in all.
Bytes str16(const std::string& s) {
    Bytes out = be16(static_cast<uint16_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

// Zero-padded or truncated to width; fixed("S1", 17) gives 'S', '1' and 15 zeros, and a text of
// width bytes or more keeps no terminating zero.
Bytes fixed(const std::string& text, size_t width) {
    Bytes out(width, 0);
    std::memcpy(out.data(), text.data(), std::min(width, text.size()));
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Block head: a byte of 1, a byte of 0, then the 16-bit payload length, which requests() reads as
// "last block of the message" and "not compressed".
Bytes framed(const Bytes& payload) {
    return cat({u8(1), u8(0), be16(static_cast<uint16_t>(payload.size())), payload});
}

// Returns at most length bytes; with nothing left, and also when length is 0, it returns -1.
int64_t ScriptStream::read_some(void* buffer, size_t length) {
    size_t n = std::min(length, input.size() - pos);
    if (n == 0) return -1;
    std::memcpy(buffer, input.data() + pos, n);
    pos += n;
    return static_cast<int64_t>(n);
}

// Every write is taken in full, so callers never see a short write.
int64_t ScriptStream::write_some(const void* data, size_t length) {
    write_exact(data, length);
    return static_cast<int64_t>(length);
}

// All or nothing: a request longer than the remaining input consumes the rest and fails, so every
// later read fails too.
int ScriptStream::read_exact(void* buffer, size_t length) {
    if (length > input.size() - pos) {
        pos = input.size();
        return -3;  // as a socket whose peer closed
    }
    if (length) std::memcpy(buffer, input.data() + pos, length);
    pos += length;
    return 0;
}

int ScriptStream::write_exact(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    written.insert(written.end(), p, p + length);
    return 0;
}

// Looks without advancing, returning the same -3 as read_exact once the input is used up.
int ScriptStream::peek_byte() { return pos < input.size() ? input[pos] : -3; }

std::string fresh_host() {
    // An atomic counter keeps generated hosts distinct even across threads, so each scripted
    // connection gets its own registry entry.
    static std::atomic<int> next{0};
    return "scripted-" + std::to_string(next++);
}

ScriptedConnection::ScriptedConnection(uint32_t options, std::string host) {
    if (host.empty()) host = fresh_host();
    // The connection is marked ready with version kVersion without any bytes exchanged; its input
    // stays empty until reply() queues something.
    connection = ZCConnection::create(host.c_str(), options, 4000, 1, nullptr, nullptr);
    connection->buffer.set_stream(&stream);
    connection->state = ZCConnection::kReady;
    connection->server_version = kVersion;
}

// The connection goes first: its buffer still points at the stream.
ScriptedConnection::~ScriptedConnection() { connection.reset(); }

void ScriptedConnection::reply(const Bytes& payload) {
    Bytes block = framed(payload);
    // Replies queue in call order and are read in that order, each as a single block, so a payload
    // must fit the 16-bit length.
    stream.input.insert(stream.input.end(), block.begin(), block.end());
}

std::vector<Bytes> ScriptedConnection::requests() const {
    std::vector<Bytes> out;
    Bytes message;
    const Bytes& w = stream.written;
    // Walks the block heads, gathering payloads until a block whose first byte is 1 ends a
    // message; a trailing message without such a block is not returned.
    for (size_t at = 0; at + 4 <= w.size();) {
        size_t length = (size_t{w[at + 2]} << 8) | w[at + 3];
        EXPECT_EQ(w[at + 1], 0) << "requests are not compressed here";
        message.insert(message.end(), w.begin() + long(at + 4), w.begin() + long(at + 4 + length));
        if (w[at] == 1) out.push_back(std::move(message)), message.clear();
        at += 4 + length;
    }
    return out;
}

namespace {

constexpr int32_t kInt = 3, kByte = 1, kChar = 5, kVarchar = 6;

// Field code, an empty string, then area, type, offset and width words, three flag bytes and two
// more empty strings.
Bytes wire_field(const WireField& f) {
    return cat({str16(f.code), str16(""), be32(uint32_t(f.area)), be32(uint32_t(f.type)),
                be32(uint32_t(f.offset)), be32(uint32_t(f.width)), u8(1), u8(1), u8(0),
                str16(""), str16("")});
}

Bytes wire_class(const WireClass& c) {
    Bytes out = cat({be32(c.id), str16(c.name), be32(uint32_t(c.fields.size()))});
    for (const WireField& f : c.fields) {
        Bytes b = wire_field(f);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

std::vector<WireField> named(std::vector<WireField> more) {
    // Every class begins with ID (an int at 0, width 4) and PN (16 chars at 4) before its own
    // fields.
    std::vector<WireField> out = {{"ID", 1, kInt, 0, 4}, {"PN", 1, kChar, 4, 16}};
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

}  // namespace

// Root, Node and AX are always present; each flag drops DB, Server or Link, and the rest keep the
// order Root, DB, Server, Node, Link, AX.
std::vector<WireClass> plant_classes(bool with_database, bool with_server, bool with_link) {
    std::vector<WireClass> out;
    out.push_back({0x100, "Root", named({{"ND", 1, kInt, 21, 4}})});
    if (with_database) out.push_back({0x201, "DB", named({{"ND", 1, kInt, 21, 4}})});
    if (with_server)
        out.push_back({0x30F, "Server", named({{"IP", 1, kChar, 21, 20}, {"PO", 1, kInt, 42, 4}})});
    out.push_back({0x410, "Node", named({{"ND", 1, kInt, 21, 4}, {"ED", 1, kVarchar, 0, 40}})});
    if (with_link)
        out.push_back({0x411, "Link", named({{"ND", 1, kInt, 21, 4}, {"CD", 1, kInt, 25, 4}})});
    out.push_back({0x520, "AX", named({{"ND", 1, kInt, 21, 4}, {"RT", 1, kByte, 25, 1}})});
    return out;
}

Bytes scheme_reply(int32_t server_version, int32_t scheme_version, const std::string& charset,
                   const std::vector<WireClass>& classes) {
    // Marker, zero word, server version, scheme version, charset, zero word and class count, then
    // the classes and the same marker again; the count comes from classes.size(), so it always
    // matches.
    Bytes out = cat({be32(0x10203040), be32(0), be32(uint32_t(server_version)),
                     be32(uint32_t(scheme_version)), str16(charset), be32(0),
                     be32(uint32_t(classes.size()))});
    for (const WireClass& c : classes) {
        Bytes b = wire_class(c);
        out.insert(out.end(), b.begin(), b.end());
    }
    Bytes end = be32(0x10203040);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

Bytes scheme_request() {
    return cat({be32(0x10203040), be32(110), be32(0x20000000), be32(1), be32(0), be32(0x10203040)});
}

Bytes database_record(int32_t id, const std::string& name) {
    return cat({be32(uint32_t(id)), fixed(name, 17), be32(0xFFFFFFFF)});
}

Bytes node_record(int32_t id, const std::string& name, const std::string& description) {
    // The second word is the id with its low 21 bits cleared, so 0x00400005 gives 0x00400000.
    return cat({be32(uint32_t(id)), fixed(name, 17), be32(uint32_t(id) & 0xFFE00000),
                str16(description)});
}

Bytes server_record(int32_t id, const std::string& ip, int32_t port) {
    return cat({be32(uint32_t(id)), fixed("S" + std::to_string(id), 17), fixed(ip, 21),
                be32(uint32_t(port))});
}

Bytes link_record(int32_t id, const std::string& name, int32_t target) {
    return cat({be32(uint32_t(id)), fixed(name, 17), be32(uint32_t(id) & 0xFFE00000),
                be32(uint32_t(target))});
}

// count is written as given rather than taken from entries, so a reply can claim a different
// number of entries than it holds.
Bytes list_reply(int32_t count, std::initializer_list<Bytes> entries) {
    Bytes out = cat({be32(0x10203040), be32(0), be32(uint32_t(count))});
    for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
    Bytes end = be32(0x10203040);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

Bytes query_request(uint8_t kind, uint16_t database, uint32_t item) {
    // The kind fills the top byte of the third word, followed by the 16-bit database number and a
    // zero half-word.
    return cat({be32(0x10203040), be32(110), be32(uint32_t(kind) << 24), be16(database), be16(0),
                be32(1), be32(item), be32(0x10203040)});
}

}  // namespace registry_test
