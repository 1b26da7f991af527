// Big-endian builder for the expected requests and scripted replies of the
// byte-exact tests.
#pragma once

#include <cstdint>
#include <string>

#include "support/scripted_peer.h"

constexpr uint32_t kWireMagic = 0x10203040;

struct Wire {
    Bytes bytes;
    Wire& u8(uint8_t v);
    Wire& u16(uint16_t v);
    Wire& u32(uint32_t v);
    Wire& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Wire& f32(float v);
    Wire& f64(double v);
    Wire& str(const std::string& s);
    // A time in the connection's format: a double, or int32 whole seconds.
    Wire& time(double t, bool dbl);
    Wire& raw(const Bytes& b);
    // magic, command, kind << 24, database, flags, count
    Wire& head(uint32_t command, uint8_t kind, uint16_t database, uint16_t flags, uint32_t count);
    // magic, status, count
    Wire& reply(uint32_t count, uint32_t status = 0);
    Wire& end() { return u32(kWireMagic); }
};
