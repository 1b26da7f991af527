// Text forms of values: how numbers and bytes are written as text and how
// text is read back as a number.
//
// Written: integers and booleans "%lld", floats "%.8g", doubles and
// datetimes "%.16g", binary "0x" plus two upper-case hex digits a byte.
// Read: a text beginning "0x"/"0X" is a hexadecimal integer ("%llx" applied
// to the rest); otherwise "%lld" where an integer is wanted and strtod where
// a floating value is. Text that does not parse reads as 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zc {

std::string format_int(int64_t v);
std::string format_float(float f);
std::string format_double(double d);

// "0x" and the hex digits of the bytes up to the first zero byte.
std::string format_hex_bytes(std::span<const uint8_t> bytes);

bool has_hex_prefix(std::string_view s);

int64_t parse_int(std::string_view s);
double parse_double(std::string_view s);

// The bytes of the digit pairs after a "0x" prefix ((n - 2) / 2 of them,
// high digit first, either letter case; an odd last digit is ignored).
// A character that is not a hex digit counts as the digit 0, so the byte
// count depends only on the text's length.
std::vector<uint8_t> decode_hex_text(std::string_view s);

}  // namespace zc
