// Base64 (standard alphabet with '+' and '/', '=' padding) for tokens.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zc {

// Each 3 bytes give 4 characters; a last group of 2 bytes gives 3 characters
// and "=", of 1 byte 2 characters and "==".
std::string base64_encode(std::span<const uint8_t> bytes);

// Decodes text whose length is a multiple of 4 (callers check; a shorter
// last group is ignored). Each 4 characters give 3 bytes; when the
// second-last character is '=' the last two bytes are dropped, otherwise when
// the last one is '=' the last byte is. Characters outside the alphabet,
// '=' included, are not rejected: they contribute 0 bits, so a damaged token
// decodes to some bytes rather than failing, as tokens always have.
std::vector<uint8_t> base64_decode(std::string_view text);

}  // namespace zc
