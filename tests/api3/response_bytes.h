// Responses of the table protocol laid out by hand for scripted servers:
// a header with columns and rows whose fixed part, presence bits and
// variable cells the test states byte for byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lz4frame.h>

#include "table_wire.h"

namespace api3test {

using rawc::Bytes;

struct Col {
    std::string name;
    int type;    // 4 int32, 7 double, 9 string
    int length;  // 0 for variable width
    int offset;
};

// {"Errno": errnum, "Columns": [...]} or, without columns, only "Errno".
inline Bytes header(const std::vector<Col>& cols, int errnum = 0) {
    tw::Writer w;
    w.map(cols.empty() ? 1 : 2).str("Errno").integer(errnum);
    if (!cols.empty()) {
        w.str("Columns").array(static_cast<uint32_t>(cols.size()));
        for (const Col& c : cols) w.column(c.name, c.type, c.length, c.offset);
    }
    return w.b;
}

inline void be32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

inline void be64(Bytes& b, uint64_t v) {
    for (int s = 56; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

inline void real(Bytes& b, double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    be64(b, u);
}

// One row: ext 32 of the fixed part, its presence byte and the variable
// cells, each as a binary.
inline Bytes row(const Bytes& fixed, uint8_t present, const std::vector<std::string>& variable) {
    Bytes payload = fixed;
    payload.push_back(present);
    for (const std::string& v : variable) {
        payload.push_back(0xc4);
        payload.push_back(static_cast<uint8_t>(v.size()));
        payload.insert(payload.end(), v.begin(), v.end());
    }
    Bytes out{0xc7, static_cast<uint8_t>(payload.size()), 0x20};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes batch(const std::vector<Bytes>& rows) {
    tw::Writer w;
    w.array(static_cast<uint32_t>(rows.size()));
    for (const Bytes& r : rows) w.raw(r);
    return w.b;
}

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kEnd{0xc0};

// A request payload as sent: an LZ4 frame (the client compresses a block
// when that makes it smaller) is opened; other payloads are returned as
// they are.
inline Bytes plain(const Bytes& payload) {
    if (payload.size() < 4 || payload[0] != 0x04 || payload[1] != 0x22 || payload[2] != 0x4d || payload[3] != 0x18)
        return payload;
    LZ4F_dctx* ctx = nullptr;
    if (LZ4F_isError(LZ4F_createDecompressionContext(&ctx, LZ4F_VERSION))) return {};
    Bytes out(1 << 16);
    size_t out_size = out.size(), in_size = payload.size();
    const size_t r = LZ4F_decompress(ctx, out.data(), &out_size, payload.data(), &in_size, nullptr);
    LZ4F_freeDecompressionContext(ctx);
    if (LZ4F_isError(r)) return {};
    out.resize(out_size);
    return out;
}

}  // namespace api3test
