// The scheme part of a plant: classes and their field records, laid out the
// way a client will lay them out (areas filled in field order, a char field
// followed by a terminator byte), so that every record fits its class.
#include <set>

#include "sim/zc_sim_plant_json.h"

namespace zcsim {

// Linear search in field order. parse_class refuses a repeated code, so the first match is the
// only one.
const FieldDef* ClassDef::find(std::string_view code) const {
    for (const FieldDef& f : fields)
        if (f.code == code) return &f;
    return nullptr;
}

// Returns the first class of that kind; parse_scheme refuses a second class of the same kind.
const ClassDef* Scheme::by_kind(uint8_t kind) const {
    for (const ClassDef& c : classes)
        if (c.kind == kind) return &c;
    return nullptr;
}

namespace plantjson {
namespace {

// parse_type maps a name to its position here, and parse_width prints kTypeNames[type], so a
// type's number is its index in this list.
constexpr const char* kTypeNames[] = {"null", "byte",   "short", "int",  "float",  "char",
                                      "varchar", "double", "bool", "time", "binary", "datetime"};

// A type is a name from kTypeNames or its number; "int" and 3 both give 3. An unknown name fails
// at once and is not tried as a "0x..." text.
int32_t parse_type(const json& v, const std::string& where) {
    if (v.is_string()) {
        for (int32_t t = 0; t <= kTypeDatetime; ++t)
            if (v.get<std::string>() == kTypeNames[t]) return t;
        fail(where, "unknown field type \"" + v.get<std::string>() + "\"");
    }
    return static_cast<int32_t>(integer(v, 0, kTypeDatetime, where));
}

// The width a type always has, or 0 for the types whose width is given.
int32_t fixed_width(int32_t type) {
    switch (type) {
        case kTypeByte: case kTypeBool: return 1;
        case kTypeShort: return 2;
        case kTypeInt: case kTypeFloat: case kTypeTime: return 4;
        case kTypeDouble: case kTypeDatetime: return 8;
        // Null, char, varchar and binary land here and must take their width from the JSON.
        default: return 0;
    }
}

// Clients cut char and binary fields to 60 bytes and varchar to 1024: a
// wider field here would be laid out differently on the two sides.
int32_t parse_width(const json& field, int32_t type, const std::string& where) {
    const json* w = optional_member(field, "width");
    int32_t fixed = fixed_width(type);
    if (fixed != 0) {
        // A fixed-width type may repeat its width but not change it: an int with "width": 4
        // passes, while "width": 2 fails.
        if (w && integer(*w, 0, INT32_MAX, where + ".width") != fixed)
            fail(where, "a " + std::string(kTypeNames[type]) + " field is " + std::to_string(fixed) + " bytes wide");
        return fixed;
    }
    if (!w) fail(where, "missing \"width\"");
    // The null type, not covered by the limits above, may be up to 4096 bytes wide.
    int64_t limit = type == kTypeVarchar ? 1024 : type == kTypeNull ? 4096 : 60;
    return static_cast<int32_t>(integer(*w, 1, limit, where + ".width"));
}

// true and false become 1 and 0, and a number must fit int8; an absent key gives the fallback.
int8_t flag(const json& field, const char* key, int8_t fallback, const std::string& where) {
    const json* v = optional_member(field, key);
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    return static_cast<int8_t>(integer(*v, -128, 127, where + "." + key));
}

std::string optional_text(const json& field, const char* key, const std::string& where) {
    const json* v = optional_member(field, key);
    return v ? text(*v, where + "." + key) : std::string();
}

std::string field_code(const json& v, const std::string& where) {
    std::string code = text(v, where);
    // A code is one or two printable ASCII characters; space is refused too.
    if (code.empty() || code.size() > 2) fail(where, "a field code has one or two characters");
    for (unsigned char c : code)
        if (c <= 0x20 || c >= 0x7F) fail(where, "field code \"" + code + "\" is not printable");
    return code;
}

FieldDef parse_field(const json& v, const std::string& where) {
    only_keys(v, {"code", "name", "type", "area", "offset", "width", "flag_a", "editable", "flag_c",
                  "default", "extra"}, where);
    FieldDef f;
    f.code = field_code(member(v, "code", where), where + ".code");
    f.long_name = optional_text(v, "name", where);
    f.type = parse_type(member(v, "type", where), where + ".type");
    const json* area = optional_member(v, "area");
    // The area defaults to 1, the area that must hold ID, PN and every varchar.
    f.area = area ? static_cast<int32_t>(integer(*area, 0, 2, where + ".area")) : 1;
    if (f.type == kTypeVarchar && f.area != 1) fail(where, "a varchar field lies in area 1");
    // The width depends on the type, so it is read after parse_type.
    f.width = parse_width(v, f.type, where);
    f.flag_a = flag(v, "flag_a", 1, where);
    f.editable = flag(v, "editable", 1, where);
    f.flag_c = flag(v, "flag_c", 0, where);
    f.default_text = optional_text(v, "default", where);
    f.extra_text = optional_text(v, "extra", where);
    return f;
}

// Offsets: given ones must not reach back into earlier fields of the area
// (servers send fields in increasing offset order); missing ones follow on.
void place_field(ClassDef& c, FieldDef& f, const json* offset, const std::string& where) {
    // A varchar takes no bytes in an area. Its offset is its index among the class's long texts in
    // field order, and any given offset is ignored.
    if (f.type == kTypeVarchar) {
        f.offset = c.long_texts++;
        return;
    }
    // A reference into the class, so each field's end becomes the start of the next field placed
    // in the same area.
    int32_t& end = c.area_size[f.area];
    f.offset = offset ? static_cast<int32_t>(integer(*offset, 0, 0xFFFF, where + ".offset")) : end;
    if (f.offset < end) fail(where, "offset " + std::to_string(f.offset) + " overlaps the field before it");
    // A char field takes one terminator byte more: width 10 placed at 4 ends at 15, so the next
    // field without an offset starts at 15.
    end = f.offset + f.width + (f.type == kTypeChar ? 1 : 0);
}

void check_identity_fields(const ClassDef& c, const std::string& where) {
    const FieldDef* id = c.find("ID");
    // These are the fields sync_identity writes into every record.
    if (!id || id->area != 1 || id->offset != 0 || id->type != kTypeInt)
        fail(where, "class \"" + c.name + "\" needs \"ID\" as an int at offset 0 of area 1");
    const FieldDef* pn = c.find("PN");
    if (!pn || pn->area != 1 || pn->type != kTypeChar)
        fail(where, "class \"" + c.name + "\" needs \"PN\" as a char field of area 1");
}

ClassDef parse_class(const json& v, const std::string& where) {
    only_keys(v, {"id", "kind", "name", "fields"}, where);
    ClassDef c;
    c.kind = static_cast<uint8_t>(integer(member(v, "kind", where), 0, 255, where + ".kind"));
    const json* id = optional_member(v, "id");
    // Without an id, the class id equals its kind. A given id must keep the kind in its low byte:
    // kind 0x25 allows 0x125 but not 0x126.
    c.id = id ? static_cast<uint32_t>(integer(*id, 0, 0xFFFFFFFFLL, where + ".id")) : c.kind;
    if ((c.id & 0xFF) != c.kind) fail(where, "the low byte of a class id is its kind");
    c.name = text(member(v, "name", where), where + ".name");
    const json& fields = array_at(member(v, "fields", where), where + ".fields");
    if (fields.size() > 255) fail(where, "more than 255 fields");
    std::set<std::string> codes;
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string at = where + ".fields[" + std::to_string(i) + "]";
        // The duplicate check and the placement use array order, so a given offset is checked
        // against the fields listed before it.
        FieldDef f = parse_field(fields[i], at);
        if (!codes.insert(f.code).second) fail(at, "field code \"" + f.code + "\" used twice");
        // The raw offset is passed separately because parse_field does not read it.
        place_field(c, f, optional_member(fields[i], "offset"), at);
        c.fields.push_back(std::move(f));
    }
    // Runs after all fields are placed, because it checks ID's final offset.
    check_identity_fields(c, where);
    return c;
}

void check_required_kinds(const Scheme& s) {
    // Root, server and node classes are required. A database class is optional because class_for
    // falls back to the root class.
    for (uint8_t kind : {kKindRoot, kKindServer, kKindNode})
        if (!s.by_kind(kind)) fail("scheme", "no class of kind " + std::to_string(kind));
}

}  // namespace

Scheme parse_scheme(const json& v) {
    const std::string where = "scheme";
    only_keys(v, {"version", "charset", "classes"}, where);
    Scheme s;
    // The version is limited to 24 bits.
    s.version = static_cast<uint32_t>(integer(member(v, "version", where), 0, 0xFFFFFF, where + ".version"));
    s.charset = text(member(v, "charset", where), where + ".charset");
    const json& classes = array_at(member(v, "classes", where), where + ".classes");
    std::set<uint8_t> kinds;
    std::set<std::string> names;
    for (size_t i = 0; i < classes.size(); ++i) {
        std::string at = where + ".classes[" + std::to_string(i) + "]";
        ClassDef c = parse_class(classes[i], at);
        // Kinds and class names must each be unique across the scheme.
        if (!kinds.insert(c.kind).second) fail(at, "a second class of kind " + std::to_string(c.kind));
        if (!names.insert(c.name).second) fail(at, "class name \"" + c.name + "\" used twice");
        s.classes.push_back(std::move(c));
    }
    check_required_kinds(s);
    return s;
}

}  // namespace plantjson
}  // namespace zcsim
