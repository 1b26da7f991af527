/*
 * Reads and writes single field values in place: to_int, to_double and to_text decode by type, the
 * store functions encode, and store_text parses the text with parse_number before passing it to
 * the numeric stores or to the id rule. Id-valued fields pass the Context kind through id_text and
 * id_from_number, so databases and objects show different bit ranges of the same word. Doubles
 * pass through trunc32 or trunc64 before any integer conversion, so an out-of-range value still
 * gives a defined result.
 */
#include "schema/zc_field_convert.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "transport/zc_bytes.h"
#include "schema/zc_field.h"

using namespace zc_bytes;

namespace {

// "ID", "ND" and "CD" of type int/time hold object ids: their text form and
// parsed stores speak database numbers (kind 1) or object numbers.
bool id_valued(const ZCField& field) {
    return (field.type() == ZCField::kInt || field.type() == ZCField::kTime) &&
           (field.is("ID") || field.is("ND") || field.is("CD"));
}

std::string id_text(int32_t value, uint8_t kind) {
    // Kind 1 shows bits 21 to 31, any other kind the low 21 bits: 0x00600005 shows 3 for a
    // database and 5 for an object. The mask after the shift keeps a negative word from showing a
    // sign.
    int32_t shown = kind == 1 ? (value >> 21) & 0x7FF : value & 0x1FFFFF;
    return std::to_string(shown);
}

// Bytes up to the width or the first zero byte; in a double-byte charset a
// lead byte whose partner is missing is dropped.
std::string char_text(const uint8_t* bytes, int32_t width, bool double_byte) {
    std::string out;
    bool pair_open = false;
    for (int32_t i = 0; i < width && bytes[i] != 0; ++i) {
        uint8_t c = bytes[i];
        // A byte in 0x81..0xFE opens a pair only when none is open, and the next byte, whatever it
        // is, closes it; for 41 B0 A1 B0 the final B0 is left open.
        pair_open = !pair_open && c >= 0x81 && c <= 0xFE;
        out.push_back(static_cast<char>(c));
    }
    // Without double_byte every byte up to the width or the first zero is kept.
    if (double_byte && pair_open)
        out.pop_back();
    return out;
}

std::string hex_text(const uint8_t* bytes, int32_t width) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Stops at the first zero byte, so the bytes 12 00 34 give "12".
    for (int32_t i = 0; i < width && bytes[i] != 0; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0xF]);
    }
    return out;
}

// Decision: a character that is no hexadecimal digit counts as nibble 0.
uint8_t nibble(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
}

void store_hex(uint8_t* bytes, int32_t width, const char* text) {
    size_t len = std::strlen(text);
    int32_t i = 0;
    // Two characters make one byte; an odd trailing character is ignored and the rest of the field
    // is zero-filled, so "A1F" in width 4 gives A1 00 00 00.
    for (; i < width && static_cast<size_t>(2 * i + 1) < len; ++i)
        bytes[i] = static_cast<uint8_t>((nibble(text[2 * i]) << 4) | nibble(text[2 * i + 1]));
    std::memset(bytes + i, 0, static_cast<size_t>(width - i));
}

void store_char(uint8_t* bytes, int32_t width, const char* text) {
    // A text of width bytes or more fills the field with no terminator; a shorter one is
    // zero-padded.
    size_t len = strnlen(text, static_cast<size_t>(width));
    std::memcpy(bytes, text, len);
    std::memset(bytes + len, 0, static_cast<size_t>(width) - len);
}

// Store of a parsed number into an id-valued field.
int32_t id_from_number(double x, uint8_t kind) {
    uint32_t v = static_cast<uint32_t>(ZCFieldConvert::trunc32(x));
    // The inverse of id_text: kind 1 puts the number in bits 21 and up (3 becomes 0x00600000),
    // other kinds keep only its low 21 bits.
    return static_cast<int32_t>(kind == 1 ? v << 21 : v & 0x1FFFFF);
}

}  // namespace

int32_t ZCFieldConvert::trunc32(double x) {
    // The test is negated so that NaN, which fails every comparison, also takes the INT32_MIN
    // branch; -2147483648.5 is still in range and truncates to INT32_MIN.
    if (!(x > -2147483649.0 && x < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

int64_t ZCFieldConvert::trunc64(double x) {
    // Both bounds are exactly -2^63 and 2^63, which a double holds without rounding.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(x);
}

int32_t ZCFieldConvert::to_int(const ZCField& field, const uint8_t* p) {
    switch (field.type()) {
    case ZCField::kByte:
        return static_cast<int8_t>(p[0]);
    case ZCField::kShort:
        return static_cast<int16_t>(load16(p));
    case ZCField::kInt:
    case ZCField::kTime:
        return static_cast<int32_t>(load32(p));
    case ZCField::kFloat:
        return trunc32(load_f32(p));
    case ZCField::kDouble:
        return trunc32(load_f64(p));
    case ZCField::kBool:
        // Only the low bit counts, so a stored 2 reads as 0.
        return p[0] & 1;
    default:
        // Texts, binary, datetime and unknown types read as 0.
        return 0;
    }
}

double ZCFieldConvert::to_double(const ZCField& field, const uint8_t* p) {
    switch (field.type()) {
    case ZCField::kByte:
    case ZCField::kShort:
    case ZCField::kInt:
    case ZCField::kTime:
    case ZCField::kBool:
        // These go through to_int, so a kBool gives 0 or 1 here too.
        return to_int(field, p);
    case ZCField::kFloat:
        return load_f32(p);
    case ZCField::kDouble:
        return load_f64(p);
    default:
        return 0.0;
    }
}

std::string ZCFieldConvert::to_text(const ZCField& field, const uint8_t* p, const Context& ctx) {
    switch (field.type()) {
    case ZCField::kByte:
    case ZCField::kShort:
    case ZCField::kBool:
        return std::to_string(to_int(field, p));
    case ZCField::kInt:
    case ZCField::kTime:
        // Only the ID, ND and CD codes of int and time fields use the kind; is() compares only two
        // characters, so a code "IDX" matches as well.
        return id_valued(field) ? id_text(to_int(field, p), ctx.kind)
                                : std::to_string(to_int(field, p));
    case ZCField::kFloat:
        return format_g8(load_f32(p));
    case ZCField::kDouble:
        return format_g13(load_f64(p));
    case ZCField::kChar:
        return char_text(p, field.width(), ctx.double_byte);
    case ZCField::kBinary:
        return hex_text(p, field.width());
    default:
        return std::string();  // datetime, null and unknown types
    }
}

void ZCFieldConvert::store_int(const ZCField& field, uint8_t* p, int32_t v) {
    switch (field.type()) {
    case ZCField::kByte:
        // The value wraps: 300 is stored as 44.
        p[0] = static_cast<uint8_t>(v);
        break;
    case ZCField::kShort:
        store16(p, static_cast<uint16_t>(v));
        break;
    case ZCField::kInt:
    case ZCField::kTime:
        store32(p, static_cast<uint32_t>(v));
        break;
    case ZCField::kFloat:
        // A float keeps 24 significant bits, so 16777217 is stored as 16777216.
        store_f32(p, static_cast<float>(v));
        break;
    case ZCField::kDouble:
        store_f64(p, static_cast<double>(v));
        break;
    case ZCField::kBool:
        p[0] = static_cast<uint8_t>(v & 1);
        break;
    default:
        break;  // texts, binary, datetime and unknown types take no integer
    }
}

void ZCFieldConvert::store_double(const ZCField& field, uint8_t* p, double x) {
    switch (field.type()) {
    case ZCField::kFloat:
        store_f32(p, static_cast<float>(x));
        break;
    case ZCField::kDouble:
        store_f64(p, x);
        break;
    default:
        // Integer types get trunc32 of the value, so 3.9 stores 3 and -3.9 stores -3; datetime and
        // text fields end up storing nothing.
        store_int(field, p, trunc32(x));
        break;
    }
}

void ZCFieldConvert::store_text(const ZCField& field, uint8_t* p, const char* text,
                                const Context& ctx) {
    // A null text acts as an empty one: kChar and kBinary are zero-filled, numbers get 0.
    if (!text)
        text = "";
    switch (field.type()) {
    case ZCField::kChar:
        return store_char(p, field.width(), text);
    case ZCField::kBinary:
        return store_hex(p, field.width(), text);
    case ZCField::kDatetime:
        // Datetime is the only type parsed into 64 bits; trunc64 keeps a NaN or huge value
        // defined.
        return store64(p, static_cast<uint64_t>(trunc64(parse_number(text))));
    case ZCField::kInt:
    case ZCField::kTime:
        // Id fields skip store_double, so the kind decides which bits receive the number.
        if (id_valued(field))
            return store32(p, static_cast<uint32_t>(id_from_number(parse_number(text), ctx.kind)));
        return store_double(field, p, parse_number(text));
    case ZCField::kByte:
    case ZCField::kShort:
    case ZCField::kFloat:
    case ZCField::kDouble:
    case ZCField::kBool:
        return store_double(field, p, parse_number(text));
    default:
        return;  // null and unknown types take no text
    }
}

double ZCFieldConvert::parse_number(const char* text) {
    if (!text)
        return 0.0;
    // Only a lowercase "0x" at the very start counts; " 0x10" and "0X10" fall through to
    // parse_decimal and give 0.
    if (text[0] == '0' && text[1] == 'x') {
        uint32_t word = 0;
        for (const char* c = text + 2; std::isxdigit(static_cast<unsigned char>(*c)); ++c)
            word = (word << 4) | nibble(*c);
        return static_cast<int32_t>(word);
    }
    return parse_decimal(text);
}

// Only the decimal form: [sign] digits [. digits] [e [sign] digits]. The C
// library's strtod would also take hexadecimal floats, "inf" and "nan".
double ZCFieldConvert::parse_decimal(const char* text) {
    if (!text)
        return 0.0;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    auto digits = [](const char* p) {
        while (*p >= '0' && *p <= '9')
            ++p;
        return p;
    };
    const char* p = text + ((*text == '+' || *text == '-') ? 1 : 0);
    const char* mantissa = p;
    p = digits(p);
    bool whole = p != mantissa;
    if (*p == '.') {
        const char* frac = digits(p + 1);
        // A point after digits is kept ("5." reads 5), and ".5" reads 0.5; a point with no digits
        // on either side is not taken.
        if (whole || frac != p + 1)
            p = frac;
    }
    // With no digits at all, "", "-", "." and "inf" give 0.
    if (p == mantissa || (p == mantissa + 1 && *mantissa == '.'))
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1 + ((p[1] == '+' || p[1] == '-') ? 1 : 0);
        // An exponent counts only with digits after it: "1e+" reads as 1.
        if (digits(e) != e)
            p = digits(e);
    }
    // strtod sees only the checked prefix, so "-12.5e3x" gives -12500 and it never meets
    // hexadecimal or inf text.
    return std::strtod(std::string(text, p).c_str(), nullptr);
}

int32_t ZCFieldConvert::parse_int10(const char* text) {
    if (!text)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        v = std::min<int64_t>(v * 10 + (*text - '0'), int64_t{INT32_MAX} + 1);
    v = negative ? -v : v;
    // "99999999999" then clamps to INT32_MAX and "-99999999999" to INT32_MIN.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

std::string ZCFieldConvert::format_g8(double x) {
    char text[64];
    // 64 bytes hold any %.8g result, and snprintf truncates rather than overrun.
    std::snprintf(text, sizeof text, "%.8g", x);
    return text;
}

std::string ZCFieldConvert::format_g13(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.13g", x);
    return text;
}
