/*
 * Checked readers for parsed JSON. Each helper either returns the value in the expected shape or
 * throws PlantError through fail, whose message starts with the dotted path `where`, so an error
 * names its place in the plant. member and only_keys first pass the value through object_at, so a
 * non-object is reported before any key lookup. integer accepts three spellings of a whole number
 * and then checks its range, and object_name adds the tree's naming rules on top of text.
 */
#include "sim/zc_sim_plant_json.h"

#include <algorithm>
#include <cmath>

namespace zcsim::plantjson {

void fail(const std::string& where, const std::string& what) {
    // An empty where gives the bare message; otherwise where "scheme.version" and what "expected a
    // number" give "scheme.version: expected a number".
    throw PlantError(where.empty() ? what : where + ": " + what);
}

const json& object_at(const json& v, const std::string& where) {
    if (!v.is_object()) fail(where, "expected an object");
    return v;
}

const json& array_at(const json& v, const std::string& where) {
    if (!v.is_array()) fail(where, "expected an array");
    return v;
}

const json& member(const json& obj, const char* key, const std::string& where) {
    auto it = object_at(obj, where).find(key);
    // Comparing with obj.end() is valid because object_at returned obj itself.
    if (it == obj.end()) fail(where, std::string("missing \"") + key + "\"");
    return *it;
}

const json* optional_member(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

void only_keys(const json& obj, std::initializer_list<const char*> keys, const std::string& where) {
    for (auto it = object_at(obj, where).begin(); it != obj.end(); ++it) {
        bool known = std::any_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; });
        if (!known) fail(where, "unknown key \"" + it.key() + "\"");
    }
}

namespace {

bool hex_text(const std::string& s, int64_t& out) {
    // Accepts "0x" or "0X" followed by 1 to 16 hex digits; 16 digits fill 64 bits exactly, so no
    // digit is shifted out, and a bare "0x" fails the size check.
    if (s.size() < 3 || s.size() > 18 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
    uint64_t v = 0;
    for (size_t i = 2; i < s.size(); ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    // Sixteen digits with the top bit set come out negative, e.g. "0xFFFFFFFFFFFFFFFF" gives -1,
    // and the caller's range check judges that value.
    out = static_cast<int64_t>(v);
    return true;
}

}  // namespace

int64_t integer(const json& v, int64_t lo, int64_t hi, const std::string& where) {
    int64_t n = 0;
    if (v.is_number_integer()) {
        // Unsigned values above INT64_MAX become INT64_MAX rather than wrapping to a negative
        // number, so they fail any range whose upper bound is lower.
        n = v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX ? INT64_MAX : v.get<int64_t>();
    } else if (v.is_number_float() && std::trunc(v.get<double>()) == v.get<double>() &&
               std::fabs(v.get<double>()) < 9.0e18) {
        // A float counts only when it is integral and under 9e18 in magnitude, which keeps the
        // cast inside int64: 3.0 gives 3, while 3.5 and 1e19 reach the error.
        n = static_cast<int64_t>(v.get<double>());
    } else if (!v.is_string() || !hex_text(v.get<std::string>(), n)) {
        fail(where, "expected a whole number (or a \"0x...\" text)");
    }
    if (n < lo || n > hi)
        fail(where, "value " + std::to_string(n) + " outside [" + std::to_string(lo) + ", " +
                        std::to_string(hi) + "]");
    return n;
}

double number(const json& v, const std::string& where) {
    if (!v.is_number()) fail(where, "expected a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) fail(where, "expected a finite number");
    return d;
}

std::string text(const json& v, const std::string& where) {
    if (!v.is_string()) fail(where, "expected a text");
    return v.get<std::string>();
}

std::string object_name(const json& v, size_t width, const std::string& where) {
    std::string s = text(v, where);
    if (s.empty()) fail(where, "empty name");
    // The width counts bytes, so a multi-byte UTF-8 character uses more than one.
    if (s.size() > width) fail(where, "name \"" + s + "\" longer than " + std::to_string(width) + " bytes");
    for (unsigned char c : s) {
        // Bytes 0x80 and above pass; lower case is refused, not folded.
        if (c == '.' || c < 0x20 || c == 0x7F || (c >= 'a' && c <= 'z'))
            fail(where, "name \"" + s + "\": use upper case, no '.' and no control characters");
    }
    return s;
}

}  // namespace zcsim::plantjson
