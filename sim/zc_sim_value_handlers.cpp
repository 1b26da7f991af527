// Current values (kind 0x23): reads by id or by name (command 110) and the
// write forms (command 120), laid out from the plant and the written
// values.
//
// Read reply, per item in request order: a tag byte, then
//   - a point: tag = its class kind (0x20 + point type, bit 7 clear), time,
//     status, value by type; DX: time, status high byte, status low byte
//     with the point's bit in bit 0, value byte (0 or 1);
//   - anything else: tag 0x80 and the 32-bit code from version 0x30100 on;
//     below, the tag alone, carrying the code itself when it fits a signed
//     byte (-10 travels as 0xF6).
// Write request: the by-name flag selects the form:
//   0x000 / 0x100  type byte; items of id, time, status, value
//   0x001 / 0x101  type byte; items of name, time, status, value
//   0x040 / 0x140  type byte; items of id, time, value (from 0x30200)
//   0x1C0          time, type byte; items of id, value (from 0x30200)
// Bit 0x100 marks a gateway connection: the answer is one raw byte; so it
// is for 0x1C0 on every connection. Otherwise: reply head, one code per
// item (0, or -10 for an unknown point), end marker.
// Times are 8-byte doubles when the greeting announces "hs", else 4-byte
// whole seconds. A gateway connection is served as a server of version
// 0x30000, the version a client assumes when no greeting came.
#include "sim/zc_sim_value_handlers.h"

#include <algorithm>
#include <cmath>

#include "sim/zc_sim_items.h"
#include "sim/zc_sim_state.h"

namespace zcsim {
namespace {

constexpr uint32_t kQuery = 110;
constexpr uint32_t kUpdate = 120;
constexpr uint8_t kValueKind = 0x23;
constexpr uint32_t kVersionWithCodes = 0x30100;

struct ValueService {
    std::shared_ptr<const PlantService> plant;
    std::shared_ptr<CurrentValues> values;
};

// --- reads ---

void put_time(Reply& r, bool dbl, double t) {
    if (dbl)
        r.f64(t);
    else
        r.i32(whole_seconds(t));
}

void put_point(Reply& r, int type, const CurrentValue& v, bool dbl) {
    r.u8(static_cast<uint8_t>(kKindPoint + type));
    put_time(r, dbl, v.time);
    const uint16_t status = static_cast<uint16_t>(v.status);
    switch (type) {
        case 0: r.u16(status); r.f32(static_cast<float>(v.value)); break;
        case 1: {
            const uint8_t bit = v.value != 0 ? 1 : 0;
            r.u8(static_cast<uint8_t>(status >> 8));
            r.u8(static_cast<uint8_t>((status & 0xFE) | bit));
            r.u8(bit);
            break;
        }
        case 2: r.u16(status); r.u16(static_cast<uint16_t>(static_cast<int16_t>(v.value))); break;
        case 3: r.u16(status); r.i32(static_cast<int32_t>(v.value)); break;
        default: r.u16(status); r.f64(v.value); break;
    }
}

void put_missing(Reply& r, int32_t code, uint32_t version) {
    if (version >= kVersionWithCodes) {
        r.u8(0x80);
        r.i32(code);
    } else {
        r.u8(code >= -128 && code <= -1 ? static_cast<uint8_t>(code) : 0x80);
    }
}

// One item: its record when it names a point, else the missing item. By
// id the point is laid out under the model's lock instead of copied: a read
// of thousands of points should cost the simulator little.
bool put_item(ItemReader& in, Context& ctx, const Request& req, Reply& r, const ValueService& s,
              uint32_t clock) {
    const bool dbl = times_double(ctx);
    bool put = false;
    if (req.by_name == 1) {
        std::optional<ObjectRec> point;
        if (!read_target(in, true, *s.plant->model, point)) return false;
        if (point) put_point(r, *point_type_of(*point), current_value(*point, *s.values, clock), dbl);
        put = point.has_value();
    } else {
        int32_t id = 0;
        if (!in.i32(id)) return false;
        s.plant->model->visit(id, [&](const ObjectRec& o) {
            if (auto type = point_type_of(o)) {
                put_point(r, *type, current_value(o, *s.values, clock), dbl);
                put = true;
            }
        });
    }
    if (!put) put_missing(r, kErrNotFound, value_version(ctx));
    return true;
}

Outcome read_values(Context& ctx, const Request& req, Reply& r, const ValueService& s) {
    if (req.by_name > 1) return Outcome::Refuse;
    ItemReader in(ctx);
    const uint32_t clock = ctx.state.clock();
    r.head(req.count);
    for (uint32_t i = 0; i < req.count; ++i)
        if (!put_item(in, ctx, req, r, s, clock)) return in.failure();
    r.end();
    return Outcome::Reply;
}

}  // namespace

bool times_double(const Context& ctx) { return ctx.state.config().hs; }

uint32_t value_version(const Context& ctx) {
    return ctx.peer.is_gateway() ? kGatewayVersion : ctx.state.config().server_version;
}

int32_t whole_seconds(double t) {
    if (std::isnan(t)) return 0;
    return static_cast<int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}

bool read_target(ItemReader& in, bool by_name, const PlantModel& model,
                 std::optional<ObjectRec>& out) {
    if (by_name) {
        std::string name;
        if (!in.string(name, kMaxWireName)) return false;
        out = model.find_by_name(name);
    } else {
        int32_t id = 0;
        if (!in.i32(id)) return false;
        out = model.find(id);
    }
    if (out && !point_type_of(*out)) out.reset();
    return true;
}

void register_value_handlers(HandlerRegistry& registry, std::shared_ptr<const PlantService> plant,
                             std::shared_ptr<CurrentValues> values) {
    ValueService service{std::move(plant), std::move(values)};
    registry.add(kQuery, kValueKind, [service](Context& ctx, const Request& req, Reply& r) {
        return read_values(ctx, req, r, service);
    });
    registry.add(kUpdate, kValueKind, [service](Context& ctx, const Request& req, Reply& r) {
        return write_values(ctx, req, r, *service.plant, *service.values);
    });
}

}  // namespace zcsim
