// Base64 coder of the tokens.
#include "util/zc_base64.h"

#include <algorithm>
#include <array>

namespace zc {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<uint8_t, 256> make_table() {
    std::array<uint8_t, 256> t{};  // outside the alphabet: 0 bits
    // Indexing through uint8_t gives each character its own slot; for example 'A' gets 0 and '/'
    // gets 63.
    for (uint8_t i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = i;
    return t;
}

constexpr std::array<uint8_t, 256> kValue = make_table();

}  // namespace

std::string base64_encode(std::span<const uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        // Up to three bytes fill a 24-bit group from high to low; missing bytes stay 0 bits.
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (n > 1) group |= uint32_t{bytes[i + 1]} << 8;
        if (n > 2) group |= bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        // One byte 0x4D gives group 0x4D0000, indexes 19 and 16, so "TQ==".
        out += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> base64_decode(std::string_view text) {
    std::vector<uint8_t> out;
    const size_t groups = text.size() / 4;
    out.reserve(groups * 3);
    for (size_t g = 0; g < groups; ++g) {
        uint32_t group = 0;
        // Four 6-bit values rebuild 24 bits; '=' adds 0 bits like any unknown character.
        for (size_t k = 0; k < 4; ++k) group = (group << 6) | kValue[static_cast<uint8_t>(text[4 * g + k])];
        out.push_back(static_cast<uint8_t>(group >> 16));
        out.push_back(static_cast<uint8_t>(group >> 8));
        out.push_back(static_cast<uint8_t>(group));
    }
    const size_t n = groups * 4;
    // Only the last full group is checked for padding: "TQ==" gives 4D 00 00, and two bytes are
    // dropped.
    if (n >= 2 && text[n - 2] == '=') out.resize(out.size() - 2);
    else if (n >= 1 && text[n - 1] == '=') out.resize(out.size() - 1);
    return out;
}

}  // namespace zc
