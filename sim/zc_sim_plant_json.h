// Pieces of the plant reader shared by its files: checked access to JSON
// values, with every failure naming the place in the plant it came from.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "sim/zc_sim_plant.h"

namespace zcsim::plantjson {

using json = nlohmann::json;

// Thrown inside the reader only; parse_plant turns it into its message.
struct PlantError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& where, const std::string& what);

// A required member of an object.
const json& member(const json& obj, const char* key, const std::string& where);
// Null when absent.
const json* optional_member(const json& obj, const char* key);
// Refuses members not in `keys`, so a misspelt key is reported, not ignored.
void only_keys(const json& obj, std::initializer_list<const char*> keys, const std::string& where);
const json& object_at(const json& v, const std::string& where);
const json& array_at(const json& v, const std::string& where);

// A whole number in [lo, hi]: a JSON integer or a "0x..." text.
int64_t integer(const json& v, int64_t lo, int64_t hi, const std::string& where);
double number(const json& v, const std::string& where);
std::string text(const json& v, const std::string& where);

// Names of the tree: non-empty, no '.', no lower-case letters (clients
// upper-case the names they ask for), no control bytes, at most `width`.
std::string object_name(const json& v, size_t width, const std::string& where);

Scheme parse_scheme(const json& v);
// A field value from JSON, checked against the field's type and width.
FieldValue parse_value(const FieldDef& field, const json& v, const std::string& where);
// The value a field's default text gives (empty text: none).
FieldValue default_value(const FieldDef& field);
Signal parse_signal(const json& v, const std::string& where);

}  // namespace zcsim::plantjson
