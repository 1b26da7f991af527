// Test streams and byte helpers for the transport tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "transport/zc_buffer.h"
#include "transport/zc_stream.h"

using Bytes = std::vector<uint8_t>;

// A socket-like stream over memory: writes are recorded (a memory sink) and
// reads are served from `input`; read_some returns what it has, at most
// `chunk` bytes, the way recv does. Counts reads so a test can prove that
// bytes were not consumed.
class MemoryStream : public ZCStream {
public:
    Bytes input;
    size_t pos = 0;
    size_t chunk = SIZE_MAX;
    Bytes written;
    int flushes = 0;
    int flush_result = 0;
    int write_result = 0;

    MemoryStream() = default;
    explicit MemoryStream(Bytes in) : input(std::move(in)) {}

    size_t left() const { return input.size() - pos; }

    ZCSocket* endpoint() override { return nullptr; }
    int64_t read_some(void* buffer, size_t length) override {
        size_t n = std::min({length, left(), chunk});
        if (n == 0) return -1;
        std::memcpy(buffer, input.data() + pos, n);
        pos += n;
        return static_cast<int64_t>(n);
    }
    int64_t write_some(const void* data, size_t length) override {
        return write_exact(data, length) == 0 ? static_cast<int64_t>(length) : -1;
    }
    int read_exact(void* buffer, size_t length) override {
        if (length > left()) return -1;
        if (length) std::memcpy(buffer, input.data() + pos, length);
        pos += length;
        return 0;
    }
    int write_exact(const void* data, size_t length) override {
        if (write_result != 0) return write_result;
        const auto* p = static_cast<const uint8_t*>(data);
        written.insert(written.end(), p, p + length);
        return 0;
    }
    int peek_byte() override { return left() ? input[pos] : -3; }
    void reserved() override {}
    int flush() override {
        ++flushes;
        return flush_result;
    }
    void close() override { pos = input.size(); }
    int is_closed() override { return left() == 0; }
};

// "01 00 0a" -> bytes; spaces are ignored.
inline Bytes hex(std::string_view text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string to_hex(const Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += d[b[i] >> 4];
        s += d[b[i] & 15];
    }
    return s;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes drop_tail(Bytes b, size_t n) {
    b.resize(b.size() - std::min(n, b.size()));
    return b;
}

// One block on the wire: header (end flag, compression, big-endian length)
// and payload, exactly as given.
inline Bytes block(uint8_t eom, uint8_t compression, const Bytes& payload) {
    Bytes out{eom, compression, static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Bytes framed as blocks of at most `chunk` payload bytes, the last flagged.
inline Bytes blocks_of(const Bytes& payload, size_t chunk = 60000) {
    Bytes out;
    size_t i = 0;
    do {
        size_t n = std::min(chunk, payload.size() - i);
        Bytes part(payload.begin() + i, payload.begin() + i + n);
        i += n;
        out = concat({out, block(i == payload.size() ? 1 : 0, 0, part)});
    } while (i < payload.size());
    return out;
}

struct WireBlock {
    uint8_t eom;
    uint8_t compression;
    Bytes payload;
};

// Splits what a buffer wrote into its blocks; a torn tail ends the list.
inline std::vector<WireBlock> split_blocks(const Bytes& wire) {
    std::vector<WireBlock> out;
    size_t i = 0;
    while (i + 4 <= wire.size()) {
        size_t n = (size_t{wire[i + 2]} << 8) | wire[i + 3];
        if (i + 4 + n > wire.size()) break;
        out.push_back({wire[i], wire[i + 1], Bytes(wire.begin() + i + 4, wire.begin() + i + 4 + n)});
        i += 4 + n;
    }
    return out;
}

// The payload bytes of uncompressed blocks, joined.
inline Bytes payload_of(const Bytes& wire) {
    Bytes out;
    for (const auto& b : split_blocks(wire)) out.insert(out.end(), b.payload.begin(), b.payload.end());
    return out;
}

// A buffer writing into a memory sink.
struct SinkFixture {
    MemoryStream sink;
    ZCBuffer buf{&sink, 0};
};

// A buffer reading given wire bytes.
struct SourceFixture {
    MemoryStream source;
    ZCBuffer buf;
    explicit SourceFixture(Bytes wire) : source(std::move(wire)), buf(&source, 0) {}
};

inline Bytes pattern(size_t n, uint32_t seed = 1) {
    Bytes out(n);
    uint32_t x = seed;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}
