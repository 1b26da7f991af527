/*
 * Converts between an ObjectRec's field map and the byte layout of class records. put_record
 * places each area-1 field at its class offset in a zero-filled buffer of area_size[1] bytes, then
 * appends one length-prefixed text per varchar field. get_record reads that same layout back.
 * Integers are written big-endian and floats as their IEEE bit patterns, so one field written by
 * encode reads back through decode. put_field and put_class write the scheme's metadata in the
 * reply's fixed-width encoding.
 */
#include "sim/zc_sim_records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace zcsim {

void put_field(Reply& r, const FieldDef& f) {
    r.string(f.code);
    r.string(f.long_name);
    r.i32(f.area);
    r.i32(f.type);
    r.i32(f.offset);
    r.i32(f.width);
    r.u8(static_cast<uint8_t>(f.flag_a));
    r.u8(static_cast<uint8_t>(f.editable));
    r.u8(static_cast<uint8_t>(f.flag_c));
    r.string(f.default_text);
    r.string(f.extra_text);
}

void put_class(Reply& r, const ClassDef& c) {
    r.u32(c.id);
    r.string(c.name);
    r.u32(static_cast<uint32_t>(c.fields.size()));
    for (const FieldDef& f : c.fields) put_field(r, f);
}

namespace {

int64_t as_int(const FieldValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    // NaN and infinities become 0, and texts and unset values also give 0.
    if (auto* d = std::get_if<double>(&v)) return std::isfinite(*d) ? static_cast<int64_t>(*d) : 0;
    return 0;
}

double as_double(const FieldValue& v) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    return 0;
}

// Writes the low width bytes of v, most significant first. For example, v = 0x1234 with width 2
// gives 12 34, and higher bits are dropped.
void put_be(uint8_t* p, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

uint64_t get_be(const uint8_t* p, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = v << 8 | p[i];
    return v;
}

// One field's bytes at its place in the area (which starts zero-filled).
void encode(uint8_t* p, const FieldDef& f, const FieldValue& v) {
    switch (f.type) {
        case kTypeByte: case kTypeBool:
            // A bool keeps only its low bit. A byte keeps the low 8 bits, so both 200 and -56 are
            // stored as 0xC8.
            p[0] = static_cast<uint8_t>(f.type == kTypeBool ? as_int(v) & 1 : as_int(v));
            return;
        case kTypeShort: put_be(p, static_cast<uint64_t>(as_int(v)), 2); return;
        case kTypeInt: case kTypeTime: put_be(p, static_cast<uint64_t>(as_int(v)), 4); return;
        case kTypeDatetime: put_be(p, static_cast<uint64_t>(as_int(v)), 8); return;
        case kTypeFloat: put_be(p, std::bit_cast<uint32_t>(static_cast<float>(as_double(v))), 4); return;
        case kTypeDouble: put_be(p, std::bit_cast<uint64_t>(as_double(v)), 8); return;
        default: break;
    }
    // Texts and raw bytes are copied up to the field's width, and the bytes after them stay zero.
    // A numeric field whose value is a text also stays zero.
    if (auto* s = std::get_if<std::string>(&v))
        std::copy_n(s->data(), std::min(s->size(), static_cast<size_t>(f.width)), p);
}

FieldValue decode(const uint8_t* p, const FieldDef& f) {
    switch (f.type) {
        // Bytes read back as signed, so a stored 200 returns as -56. Shorts and ints do the same
        // at their own widths.
        case kTypeByte: return static_cast<int64_t>(static_cast<int8_t>(p[0]));
        case kTypeBool: return static_cast<int64_t>(p[0] & 1);
        case kTypeShort: return static_cast<int64_t>(static_cast<int16_t>(get_be(p, 2)));
        case kTypeInt: case kTypeTime: return static_cast<int64_t>(static_cast<int32_t>(get_be(p, 4)));
        case kTypeDatetime: return static_cast<int64_t>(get_be(p, 8));
        case kTypeFloat: return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(get_be(p, 4))));
        case kTypeDouble: return std::bit_cast<double>(get_be(p, 8));
        case kTypeChar: {
            // A char field ends at its first zero byte, or at its full width if it has none. Other
            // byte types keep all width bytes, zeros included.
            auto end = std::find(p, p + f.width, 0);
            return std::string(p, end);
        }
        default: return std::string(p, p + f.width);
    }
}

// Varchar fields are sent after the area as separate texts, even when the class places them in
// area 1.
bool in_area1(const FieldDef& f) { return f.area == 1 && f.type != kTypeVarchar; }

}  // namespace

void put_record(Reply& r, const ClassDef& c, const ObjectRec& obj, uint32_t version) {
    // Below version 0x30000, a negative ID replaces the whole record with the 4-byte ID.
    if (version < 0x30000 && obj.id < 0) {
        r.i32(obj.id);
        return;
    }
    std::vector<uint8_t> area(static_cast<size_t>(c.area_size[1]), 0);
    for (const FieldDef& f : c.fields) {
        auto v = obj.fields.find(f.code);
        if (in_area1(f) && v != obj.fields.end()) encode(area.data() + f.offset, f, v->second);
    }
    r.raw(area.data(), area.size());
    for (const FieldDef& f : c.fields) {
        if (f.type != kTypeVarchar) continue;
        auto v = obj.fields.find(f.code);
        const std::string* s = v == obj.fields.end() ? nullptr : std::get_if<std::string>(&v->second);
        // A missing or non-text value is sent as an empty text, and a longer one is cut to the
        // field's width.
        r.string(s ? std::string_view(*s).substr(0, static_cast<size_t>(f.width)) : std::string_view());
    }
}

bool get_record(ItemReader& in, const ClassDef& c, ObjectRec& obj) {
    std::vector<uint8_t> area(static_cast<size_t>(c.area_size[1]), 0);
    // A short read returns false; fields may already have been set at that point.
    if (!in.bytes(area.data(), area.size())) return false;
    for (const FieldDef& f : c.fields)
        if (in_area1(f)) obj.fields[f.code] = decode(area.data() + f.offset, f);
    for (const FieldDef& f : c.fields) {
        if (f.type != kTypeVarchar) continue;
        std::string text;
        if (!in.string(text, static_cast<size_t>(f.width))) return false;
        obj.fields[f.code] = std::move(text);
    }
    // If the class has no "ID" field, operator[] inserts an empty value, which gives id 0.
    obj.id = static_cast<int32_t>(as_int(obj.fields["ID"]));
    // The class must lay out a text "PN" field, because std::get throws std::bad_variant_access on
    // any other value.
    obj.name = std::get<std::string>(obj.fields["PN"]);
    auto nd = obj.fields.find("ND");
    obj.parent = nd == obj.fields.end() ? -1 : static_cast<int32_t>(as_int(nd->second));
    return true;
}

ObjectRec server_object(const ServerDef& s) {
    ObjectRec o;
    o.id = s.id;
    o.kind = kKindServer;
    o.name = s.name;
    o.fields = s.fields;
    // These four fields are written last, so the entry's own id, name, host and port override the
    // same codes from its JSON "fields".
    o.fields["ID"] = static_cast<int64_t>(s.id);
    o.fields["PN"] = s.name;
    o.fields["IP"] = s.host;
    o.fields["PO"] = static_cast<int64_t>(s.port);
    return o;
}

}  // namespace zcsim
