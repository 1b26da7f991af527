// Text forms of values.
#include "table/zc_value_text.h"

#include <cstdio>
#include <cstdlib>

namespace zc {

// 32 bytes hold any int64 in decimal: at most 19 digits, a sign and the zero.
std::string format_int(int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    return buf;
}

std::string format_float(float f) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.8g", static_cast<double>(f));
    return buf;
}

std::string format_double(double d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.16g", d);
    return buf;
}

std::string format_hex_bytes(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (uint8_t b : bytes) {
        // Output stops at the first zero byte, so {0x12, 0x00, 0x34} becomes "0x12".
        if (b == 0) break;
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool has_hex_prefix(std::string_view s) {
    return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

// The C conversions want a terminated text; cell bytes are not terminated.
int64_t parse_int(std::string_view s) {
    // strtoull lets the hex form reach all 64 bits; the cast keeps the bit pattern, so
    // "0xFFFFFFFFFFFFFFFF" reads as -1.
    if (has_hex_prefix(s)) {
        const std::string rest(s.substr(2));
        return static_cast<int64_t>(std::strtoull(rest.c_str(), nullptr, 16));
    }
    const std::string text(s);
    return static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

double parse_double(std::string_view s) {
    // A hex text is read as an integer, so "0x1.8" gives 1.0 because strtoull stops at the '.'.
    if (has_hex_prefix(s)) return static_cast<double>(parse_int(s));
    const std::string text(s);
    return std::strtod(text.c_str(), nullptr);
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

std::vector<uint8_t> decode_hex_text(std::string_view s) {
    std::vector<uint8_t> out;
    // The first two characters are skipped whatever they are; callers check for the prefix first.
    if (s.size() < 2) return out;
    const std::string_view digits = s.substr(2);
    out.reserve(digits.size() / 2);
    // `i + 1 < size` drops an odd last digit: "0xABC" gives the single byte 0xAB.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(hex_digit(digits[i]) << 4 | hex_digit(digits[i + 1])));
    return out;
}

}  // namespace zc
