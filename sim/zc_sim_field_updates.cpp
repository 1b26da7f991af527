// Field updates (command 120, kind 0x28):
//   head (flag bit 0: objects by name; count = objects), field count n,
//   n descriptors (two code bytes, type, width, mask flag), the objects'
//   ids or names, a 16-bit 0, then per object the n values in descriptor
//   order: byte (1), short (2) and int (3) in their width, followed by a
//   mask of the same width when the mask flag is set; text (6, width 0)
//   with a 16-bit length; double (7, width 8).
// Reply: head with the object count, one word (0), one code per object,
// end marker. An object's fields are applied together or not at all: -10
// for an unknown object, -1 for a field its class lacks or does not let
// clients edit, or a value its field cannot hold. Integer fields take
// (old AND NOT mask) OR (value AND mask).
//
// On a point, clearing bit 0x20 of "AS" acknowledges its alarms at the
// clock, and bit 0x40 of "AS" inhibits them or lets them go again.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "sim/zc_sim_items.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_value_handlers.h"
#include "sim/zc_sim_write_handlers.h"

namespace zcsim {
namespace {

constexpr uint32_t kMaxFields = 255;
constexpr uint8_t kByte = 1, kShort = 2, kInt = 3, kText = 6, kDouble = 7;

struct Descriptor {
    std::string code;
    uint8_t type = 0;
    uint8_t width = 0;
    bool mask = false;
};

struct Incoming {
    int64_t integer = 0;
    double real = 0;
    std::string text;
    int64_t mask = -1;  // all bits
};

int width_of(uint8_t type) {
    switch (type) {
        case kByte: return 1;
        case kShort: return 2;
        case kInt: return 4;
        case kText: return 0;
        case kDouble: return 8;
        default: return -1;
    }
}

// False for a descriptor no value layout fits (`bad` set) or unreadable.
bool read_descriptor(ItemReader& in, Descriptor& d, bool& bad) {
    uint8_t b[5];
    if (!in.bytes(b, sizeof b)) return false;
    d.code.assign(reinterpret_cast<const char*>(b), 2);
    d.type = b[2];
    d.width = b[3];
    d.mask = b[4] != 0;
    bad = width_of(d.type) != d.width || (d.mask && (d.type == kText || d.type == kDouble));
    return !bad;
}

bool read_signed(ItemReader& in, int width, int64_t& v) {
    uint8_t b[4];
    if (!in.bytes(b, static_cast<size_t>(width))) return false;
    uint32_t u = 0;
    for (int i = 0; i < width; ++i) u = u << 8 | b[i];
    const int shift = 32 - 8 * width;
    v = static_cast<int32_t>(u << shift) >> shift;  // sign-extended
    return true;
}

bool read_incoming(ItemReader& in, const Descriptor& d, Incoming& v) {
    if (d.type == kText) return in.string(v.text, kMaxWireName);
    if (d.type == kDouble) {
        uint8_t b[8];
        if (!in.bytes(b, 8)) return false;
        uint64_t bits = 0;
        for (uint8_t x : b) bits = bits << 8 | x;
        std::memcpy(&v.real, &bits, sizeof v.real);
        return true;
    }
    if (!read_signed(in, d.width, v.integer)) return false;
    return !d.mask || read_signed(in, d.width, v.mask);
}

std::string text_of(const Descriptor& d, const Incoming& v) {
    if (d.type == kText) return v.text;
    char buf[32];
    if (d.type == kDouble)
        std::snprintf(buf, sizeof buf, "%.13g", v.real);
    else
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.integer));
    return buf;
}

// The value a field of the plant stores, or -1 when it cannot hold it.
int32_t convert(const FieldDef& f, const Descriptor& d, const Incoming& v, FieldValue& cur) {
    switch (f.type) {
        case kTypeChar: case kTypeVarchar: {
            std::string t = text_of(d, v);
            if (t.size() > static_cast<size_t>(f.width)) t.resize(static_cast<size_t>(f.width));
            cur = std::move(t);
            return 0;
        }
        case kTypeFloat: case kTypeDouble:
            cur = d.type == kDouble ? v.real
                  : d.type == kText ? std::strtod(v.text.c_str(), nullptr)
                                    : static_cast<double>(v.integer);
            return 0;
        case kTypeByte: case kTypeShort: case kTypeInt: case kTypeBool: case kTypeTime:
        case kTypeDatetime: {
            const int64_t given = d.type == kDouble ? static_cast<int64_t>(v.real)
                                  : d.type == kText ? std::strtoll(v.text.c_str(), nullptr, 0)
                                                    : v.integer;
            const int64_t* old = std::get_if<int64_t>(&cur);
            const int64_t before = old ? *old : 0;
            cur = (before & ~v.mask) | (given & v.mask);
            return 0;
        }
        default: return kErrInvalid;
    }
}

// Applies every field to the object as it is now and stores it, in one step
// under the model's lock: masked bits of "AS" set by another session between
// reading the request and storing are kept.
int32_t apply(const WriteService& s, const std::optional<ObjectRec>& target,
              const std::vector<Descriptor>& fields, const std::vector<Incoming>& values) {
    if (!target) return kErrNotFound;
    const ClassDef* cls = s.plant->model->scheme().by_kind(target->kind);
    ObjectRec stored;
    return s.plant->model->modify(target->id, [&](ObjectRec& obj) {
        for (size_t f = 0; f < fields.size(); ++f) {
            const FieldDef* def = cls ? cls->find(fields[f].code) : nullptr;
            if (!def || !def->editable) return kErrInvalid;
            if (convert(*def, fields[f], values[f], obj.fields[fields[f].code]) != 0) return kErrInvalid;
        }
        return int32_t{0};
    }, stored);
}

// Acknowledge and inhibit: what the update did to "AS" of a point.
void alarm_effects(const WriteService& s, const ObjectRec& obj, const std::vector<Descriptor>& fields,
                   const std::vector<Incoming>& values, double now) {
    if (!point_type_of(obj)) return;
    for (size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].code != "AS" || fields[f].type == kText || fields[f].type == kDouble) continue;
        const Incoming& v = values[f];
        if ((v.mask & kStateUnacked) && !(v.integer & kStateUnacked))
            s.alarms->acknowledge(obj.id, now);
        if (v.mask & kStateInhibited)
            s.alarms->set_inhibited(obj.id, (v.integer & kStateInhibited) != 0, now);
    }
}

}  // namespace

Outcome field_updates(Context& ctx, const Request& req, Reply& r, const WriteService& s) {
    ItemReader in(ctx);
    uint32_t n = 0;
    if (!in.u32(n)) return in.failure();
    if (n == 0 || n > kMaxFields) return Outcome::Refuse;
    std::vector<Descriptor> fields(n);
    for (Descriptor& d : fields) {
        bool bad = false;
        if (!read_descriptor(in, d, bad)) return bad ? Outcome::Refuse : in.failure();
    }
    std::vector<std::optional<ObjectRec>> targets;
    for (uint32_t i = 0; i < req.count; ++i) {
        if (!read_object(in, req.by_name & 1, *s.plant->model, targets.emplace_back()))
            return in.failure();
    }
    uint16_t separator = 0;
    if (!in.u16(separator)) return in.failure();
    if (separator != 0) return Outcome::Refuse;
    const double now = ctx.state.clock();
    r.head(req.count);
    r.u32(0);
    for (const std::optional<ObjectRec>& target : targets) {
        std::vector<Incoming> values(n);
        for (uint32_t f = 0; f < n; ++f)
            if (!read_incoming(in, fields[f], values[f])) return in.failure();
        const int32_t code = apply(s, target, fields, values);
        if (code == 0) alarm_effects(s, *target, fields, values, now);
        r.i32(code);
    }
    r.end();
    return Outcome::Reply;
}

}  // namespace zcsim
