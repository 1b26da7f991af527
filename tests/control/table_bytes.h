// Hand-made MessagePack pieces for pinning table requests and scripting
// table responses byte for byte (shares nothing with the library's codec).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "support/scripted_peer.h"

struct Mp {
    Bytes b;
    Mp& raw(std::initializer_list<uint8_t> bytes) {
        b.insert(b.end(), bytes);
        return *this;
    }
    Mp& raw(const Bytes& bytes) {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Mp& str(const std::string& s) {  // fixstr only: every text here is short
        b.push_back(static_cast<uint8_t>(0xa0 | s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Mp& be32(uint32_t v) {
        put_be32(b, v);
        return *this;
    }
    Mp& be16(uint16_t v) {
        put_be16(b, v);
        return *this;
    }
    Mp& f64(double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        return be32(static_cast<uint32_t>(u >> 32)).be32(static_cast<uint32_t>(u));
    }
    // A column map: Name, Type, Length, Offset (and Mask 1).
    Mp& column(const std::string& name, uint8_t type, uint8_t length, uint8_t offset, bool mask = false) {
        raw({static_cast<uint8_t>(mask ? 0x85 : 0x84)}).str("Name").str(name).str("Type").raw({type});
        str("Length").raw({length}).str("Offset").raw({offset});
        if (mask) str("Mask").raw({0x01});
        return *this;
    }
};

inline std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t v : bytes) {
        out += digits[v >> 4];
        out += digits[v & 15];
        out += ' ';
    }
    return out;
}

// A response carrying one int32 column "EC" with these codes, or only an
// error number (no table) when `codes` is null.
inline Bytes codes_response(std::initializer_list<int32_t> codes) {
    Mp m;
    m.raw({0x83}).str("Errno").raw({0x00}).str("Table").str("Realtime").str("Columns");
    m.raw({0x91}).column("EC", 4, 4, 0);
    m.raw({static_cast<uint8_t>(0x90 | codes.size())});
    for (int32_t c : codes) m.raw({0xc7, 0x05, 0x20}).be32(static_cast<uint32_t>(c)).raw({0x01});
    return m.raw({0xc0}).b;
}

inline Bytes refusal_response(int8_t errnum, const std::string& text) {
    Mp m;
    m.raw({0x82}).str("Errno").raw({static_cast<uint8_t>(errnum)}).str("Error").str(text);
    return m.b;
}
