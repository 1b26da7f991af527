// Conversions of one field's bytes (big-endian, in the server's layout) to
// and from integers, doubles and texts, by field type. The caller hands in
// a pointer to the field's bytes inside an area; every field of a class
// lies inside its area, so the width of the type is always there.
// Long texts (varchar) are held by the object and not handled here.
#pragma once

#include <cstdint>
#include <string>

class ZCField;

struct ZCFieldConvert {
    // What a text form or a parsed store needs besides the bytes.
    struct Context {
        uint8_t kind = 0;          // 1: databases (the ID-rule differs)
        bool double_byte = false;  // class charset "GB...": keep pairs whole
    };

    static int32_t to_int(const ZCField& field, const uint8_t* bytes);
    static double to_double(const ZCField& field, const uint8_t* bytes);
    static std::string to_text(const ZCField& field, const uint8_t* bytes, const Context& ctx);

    static void store_int(const ZCField& field, uint8_t* bytes, int32_t value);
    static void store_double(const ZCField& field, uint8_t* bytes, double value);
    static void store_text(const ZCField& field, uint8_t* bytes, const char* text,
                           const Context& ctx);

    // "0x..." as a 32-bit hexadecimal word taken as signed, else a decimal
    // floating-point number from the start (white space skipped; no number
    // gives 0).
    static double parse_number(const char* text);
    static double parse_decimal(const char* text);
    // Base-10 integer: white space and a sign allowed, stops at the first
    // non-digit, no digits give 0; saturates at the 32-bit range.
    static int32_t parse_int10(const char* text);
    // Truncation toward zero. NaN and values outside the range give the
    // lowest value (what the x86 conversion instruction gives) instead of
    // undefined behaviour.
    static int32_t trunc32(double x);
    static int64_t trunc64(double x);

    // Text forms of numbers: "%.8g" (float fields, edits) and "%.13g".
    static std::string format_g8(double x);
    static std::string format_g13(double x);
};
