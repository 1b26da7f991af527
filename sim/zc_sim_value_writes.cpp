// Current values written (command 120, kind 0x23) in their four forms; see
// zc_sim_value_handlers.cpp for the layouts.
#include <cstring>
#include <vector>

#include "sim/zc_sim_items.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_value_handlers.h"

namespace zcsim {
namespace {

constexpr uint16_t kGatewayBit = 0x100;
constexpr uint32_t kVersionNewForms = 0x30200;

constexpr uint16_t kControlCommand = 0x0800;
constexpr uint16_t kControlFeedback = 0x1000;

struct WriteForm {
    uint16_t control = 0;    // 0x0800 / 0x1000: recorded per point
    bool by_name = false;
    bool item_time = true;   // false: one time before the type byte
    bool status = true;      // items carry a status word
    bool raw_answer = false; // one raw byte instead of a reply
    uint32_t min_version = 0;
};

// The form a flag selects; empty for flags no form has. The gateway bit
// must match the connection, except in 0x1C0 which carries it always.
std::optional<WriteForm> form_of(uint16_t flag, const Peer& peer) {
    WriteForm f;
    if (flag == 0x1C0) {
        f.item_time = f.status = false;
        f.raw_answer = true;
        f.min_version = kVersionNewForms;
        return f;
    }
    // Control writes: the plain form by id, answered with codes on every
    // connection.
    if (flag == kControlCommand || flag == kControlFeedback) {
        f.control = flag;
        return f;
    }
    if (((flag & kGatewayBit) != 0) != peer.is_gateway()) return std::nullopt;
    f.raw_answer = peer.is_gateway();
    switch (flag & ~kGatewayBit) {
        case 0x00: return f;
        case 0x01: f.by_name = true; return f;
        case 0x40: f.status = false; f.min_version = kVersionNewForms; return f;
        default: return std::nullopt;
    }
}

bool read_time(ItemReader& in, bool dbl, double& t) {
    uint8_t b[8];
    if (!in.bytes(b, dbl ? 8 : 4)) return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < (dbl ? 8u : 4u); ++i) bits = bits << 8 | b[i];
    if (dbl)
        std::memcpy(&t, &bits, sizeof t);
    else
        t = static_cast<int32_t>(static_cast<uint32_t>(bits));
    return true;
}

// A value as the write's type encodes it.
bool read_value(ItemReader& in, int type, double& v) {
    uint8_t b[8] = {};
    static const size_t widths[] = {4, 1, 2, 4, 8};
    if (!in.bytes(b, widths[type])) return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < widths[type]; ++i) bits = bits << 8 | b[i];
    switch (type) {
        case 0: { float f; uint32_t u = static_cast<uint32_t>(bits); std::memcpy(&f, &u, 4); v = f; break; }
        case 1: v = b[0] & 1; break;
        case 2: v = static_cast<int16_t>(static_cast<uint16_t>(bits)); break;
        case 3: v = static_cast<int32_t>(static_cast<uint32_t>(bits)); break;
        default: std::memcpy(&v, &bits, 8); break;
    }
    return true;
}

// One item: stores the value when it names a point; its code.
bool write_item(ItemReader& in, const WriteForm& f, int type, double time, bool dbl,
                const PlantService& plant, CurrentValues& values, int32_t& code) {
    std::optional<ObjectRec> point;
    uint16_t status = 0;
    double value = 0;
    if (!read_target(in, f.by_name, *plant.model, point)) return false;
    if (f.item_time && !read_time(in, dbl, time)) return false;
    if (f.status && !in.u16(status)) return false;
    if (!read_value(in, type, value)) return false;
    code = point ? 0 : kErrNotFound;
    if (point)
        values.set(point->id, {time, static_cast<int16_t>(status),
                               held_value(*point_type_of(*point), value)}, f.control != 0);
    if (point && f.control) values.record_control(point->id, f.control);
    return true;
}

}  // namespace

Outcome write_values(Context& ctx, const Request& req, Reply& r, const PlantService& plant,
                     CurrentValues& values) {
    std::optional<WriteForm> form = form_of(req.by_name, ctx.peer);
    if (!form || value_version(ctx) < form->min_version) return Outcome::Refuse;
    ItemReader in(ctx);
    const bool dbl = times_double(ctx);
    double time = 0;
    uint8_t type = 0;
    if (!form->item_time && !read_time(in, dbl, time)) return in.failure();
    if (!in.u8(type)) return in.failure();
    if (type > 4) return Outcome::Refuse;
    std::vector<int32_t> codes;
    for (uint32_t i = 0; i < req.count; ++i) {
        int32_t code = 0;
        if (!write_item(in, *form, type, time, dbl, plant, values, code)) return in.failure();
        codes.push_back(code);
    }
    if (form->raw_answer) {
        r.form = Reply::Form::Raw;
        r.u8(0);
        return Outcome::Reply;
    }
    r.head(req.count);
    for (int32_t code : codes) r.i32(code);
    r.end();
    return Outcome::Reply;
}

}  // namespace zcsim
