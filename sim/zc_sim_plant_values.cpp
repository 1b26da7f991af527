// Field values and signals of a plant, checked against their field's type.
#include <cstdlib>
#include <set>

#include "sim/zc_sim_plant_json.h"

namespace zcsim::plantjson {
namespace {

// Returns -1 for any character that is not a hex digit, and the caller fails on it.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Raw bytes written as hexadecimal text, two digits a byte.
std::string hex_bytes(const std::string& s, int32_t width, const std::string& where) {
    // The width counts decoded bytes. For example, "0A1b" becomes the two bytes 0x0A and 0x1B and
    // fits a width of 2. An odd-length text like "0A1" fails, and an empty text gives no bytes.
    if (s.size() % 2 != 0 || s.size() / 2 > static_cast<size_t>(width))
        fail(where, "expected at most " + std::to_string(width) + " bytes as pairs of hex digits");
    std::string out;
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0) fail(where, "not a hex digit in \"" + s + "\"");
        out.push_back(static_cast<char>(hi << 4 | lo));
    }
    return out;
}

std::string sized_text(const json& v, int32_t width, const std::string& where) {
    std::string s = text(v, where);
    // The length is counted in bytes, not characters, so a multi-byte UTF-8 character uses several
    // bytes of the width.
    if (s.size() > static_cast<size_t>(width))
        fail(where, "text longer than the field's " + std::to_string(width) + " bytes");
    return s;
}

int64_t boolean(const json& v, const std::string& where) {
    // Accepts true or false, or the integers 0 and 1.
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    return integer(v, 0, 1, where);
}

}  // namespace

// The integer ranges cover both the signed and unsigned span of each width, so a byte field takes
// both 200 and -56. Any type not listed, such as binary, is read as hex text limited to the
// field's width.
FieldValue parse_value(const FieldDef& f, const json& v, const std::string& where) {
    switch (f.type) {
        case kTypeByte: return integer(v, -128, 255, where);
        case kTypeShort: return integer(v, -32768, 65535, where);
        case kTypeInt: case kTypeTime: return integer(v, INT32_MIN, UINT32_MAX, where);
        case kTypeDatetime: return integer(v, INT64_MIN, INT64_MAX, where);
        case kTypeBool: return boolean(v, where);
        case kTypeFloat: case kTypeDouble: return number(v, where);
        case kTypeChar: case kTypeVarchar: return sized_text(v, f.width, where);
        default: return hex_bytes(text(v, where), f.width, where);
    }
}

// Default texts read the way a client reads a text into a field: numbers
// from "0x..." hexadecimal or a decimal prefix, texts as they are.
FieldValue default_value(const FieldDef& f) {
    const std::string& t = f.default_text;
    // An empty default text gives monostate, which fill_fields treats as "no default".
    if (t.empty()) return {};
    switch (f.type) {
        case kTypeChar: case kTypeVarchar: return t.substr(0, static_cast<size_t>(f.width));
        // Binary and null fields get an empty byte string whatever their default text says.
        case kTypeBinary: case kTypeNull: return std::string();
        default: break;
    }
    // Only a lowercase "0x" prefix is taken as hex. The value passes through int32_t, so
    // "0xFFFFFFFF" gives -1. Other texts use strtod's leading number: "12.7" gives 12 for an
    // integer field, "5kg" gives 5, and a text with no leading number gives 0.
    double d = t.size() > 2 && t[0] == '0' && t[1] == 'x'
                   ? static_cast<double>(static_cast<int32_t>(std::strtoul(t.c_str() + 2, nullptr, 16)))
                   : std::strtod(t.c_str(), nullptr);
    if (f.type == kTypeFloat || f.type == kTypeDouble) return d;
    return static_cast<int64_t>(d);
}

namespace {

// required keys must appear; optional keys may appear; any other key is rejected.
struct SignalShape {
    const char* kind;
    std::set<std::string> required;
    std::set<std::string> optional;
};

const SignalShape kSignals[] = {
    {"sine", {"amplitude", "period"}, {"offset", "phase"}},
    {"ramp", {"from", "to", "period"}, {}},
    {"random_walk", {"start", "step", "seed"}, {"min", "max"}},
    {"square", {"period"}, {"low", "high", "duty", "phase"}},
    {"constant", {"value"}, {}},
};

const SignalShape& shape_of(const std::string& kind, const std::string& where) {
    for (const SignalShape& s : kSignals)
        if (kind == s.kind) return s;
    fail(where, "unknown signal kind \"" + kind + "\" (sine, ramp, random_walk, square, constant)");
}

}  // namespace

Signal parse_signal(const json& v, const std::string& where) {
    Signal s;
    s.kind = text(member(v, "kind", where), where + ".kind");
    const SignalShape& shape = shape_of(s.kind, where);
    // Every key besides "kind" must be numeric. For example, {"kind": "ramp", "from": 0, "to": 10,
    // "period": 60} passes, while adding "phase" fails because ramp does not allow it.
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it.key() == "kind") continue;
        if (!shape.required.count(it.key()) && !shape.optional.count(it.key()))
            fail(where, "unknown key \"" + it.key() + "\" for a " + s.kind + " signal");
        s.params[it.key()] = number(it.value(), where + "." + it.key());
    }
    for (const std::string& key : shape.required)
        if (!s.params.count(key)) fail(where, "a " + s.kind + " signal needs \"" + key + "\"");
    // Only kinds that carry "period" reach this check, and a period of 0 or below fails.
    if (s.params.count("period") && s.params["period"] <= 0) fail(where, "period must be above 0");
    return s;
}

}  // namespace zcsim::plantjson
