/*
 * Turns doubles, statuses and CSV fields into zccli's text. format_value picks fixed notation from
 * 1e-4 up to 1e15 and general notation outside that range, and writes the float's shortest form
 * when the value survives the round trip through float. format_short falls back to format_value
 * for exact floats, non-finite values and extreme magnitudes, and otherwise rounds to 9
 * significant digits and trims the zeros.
 */
#include "zccli_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zccli {

std::string format_value(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char text[400];
    // Plain digits for the magnitudes of plant values and of times in
    // seconds (1700000000, not 1.7e+09); an exponent only far outside them.
    double mag = std::fabs(v);
    auto format = v == 0 || (mag >= 1e-4 && mag < 1e15) ? std::chars_format::fixed : std::chars_format::general;
    std::to_chars_result r;
    float f = static_cast<float>(v);
    // Example: 12.345f widened to double equals its float, so it prints as "12.345" rather than as
    // the 17-digit double.
    if (std::isfinite(f) && static_cast<double>(f) == v) r = std::to_chars(text, text + sizeof text, f, format);
    else r = std::to_chars(text, text + sizeof text, v, format);
    return std::string(text, r.ptr);
}

std::string format_short(double v) {
    float f = static_cast<float>(v);
    double mag = std::fabs(v);
    if (!std::isfinite(v) || (std::isfinite(f) && static_cast<double>(f) == v) || mag < 1e-4 || mag >= 1e15)
        return format_value(v);
    // Counts the integer digits so that 9 significant digits remain. For 16.699999999092462, log10
    // is about 1.22, which gives 2 digits and 7 decimals: "16.7000000", trimmed to "16.7".
    int digits = static_cast<int>(std::floor(std::log10(mag))) + 1;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::max(0, 9 - digits), v);
    std::string out = text;
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out == "-0" ? "0" : out;
}

std::string format_status(int status) {
    char text[16];
    // The mask keeps 16 bits, so a sign-extended short such as -32768 prints as 0x8000.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(status) & 0xFFFF);
    return text;
}

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        // Each quote is written twice inside the quoted field.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace zccli
