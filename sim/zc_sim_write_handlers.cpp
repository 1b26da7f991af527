// History, archive, cache and snapshot writes (command 130, kind 0x29):
//   head (flags in the by-name field, count = point blocks), then per block
//   the point's id (or with flag 0x0001 its name), a type byte (0-4), a
//   record count and that many records of time, status and value.
// Records are stored as the point's type holds values; a block naming no
// point of the plant is read and dropped with code -10. The answer follows
// the flags (answer_write). Points that received history records have their
// alarm state brought up to date at the clock.
#include <set>
#include <variant>
#include <vector>

#include "sim/zc_sim_items.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_value_handlers.h"
#include "sim/zc_sim_values.h"
#include "sim/zc_sim_write_handlers.h"
#include "sim/zc_sim_write_items.h"

namespace zcsim {
namespace {

constexpr uint16_t kByName = 0x0001;
constexpr uint16_t kCache = 0x0004;
constexpr uint16_t kNoReply = 0x0008;
constexpr uint16_t kOneByte = 0x0100;
constexpr uint8_t kWriteKind = 0x29;
constexpr uint8_t kUpdateKind = 0x28;
constexpr uint8_t kAlarmKind = 0x2A;
constexpr uint8_t kChildAlarmKind = 0x2B;

// One point block; false when it could not be read or carries a type that
// has no record layout (`refused`).
bool write_block(ItemReader& in, const Context& ctx, uint16_t flags, const WriteService& s,
                 int32_t& code, std::set<int32_t>& written, bool& refused) {
    std::optional<ObjectRec> point;
    uint8_t type = 0;
    uint32_t n = 0;
    if (!read_target(in, flags & kByName, *s.plant->model, point) || !in.u8(type)) return false;
    if (type > kMaxValueType) {
        refused = true;
        return false;
    }
    if (!in.u32(n)) return false;
    const bool dbl = times_double(ctx);
    const int point_type = point ? *point_type_of(*point) : 0;
    for (uint32_t k = 0; k < n; ++k) {
        WrittenRecord w;
        if (!read_record(in, dbl, type, w)) return false;
        if (!point) continue;
        const HistRecord rec{w.time, w.status, quantize(point_type, w.value)};
        if (flags & kCache)
            s.history->insert_cache(point->id, rec);
        else
            s.history->insert(point->id, rec);
    }
    code = point ? 0 : kErrNotFound;
    if (point && !(flags & kCache)) written.insert(point->id);
    return true;
}

int64_t int_field(const ObjectRec& obj, const char* code) {
    auto it = obj.fields.find(code);
    if (it == obj.fields.end()) return 0;
    const int64_t* v = std::get_if<int64_t>(&it->second);
    return v ? *v : 0;
}

}  // namespace

void answer_write(Reply& r, uint16_t flags, const std::vector<int32_t>& codes) {
    if (flags & kOneByte) {
        r.form = Reply::Form::Raw;
        r.u8(0);
        return;
    }
    if (flags & kNoReply) {
        r.form = Reply::Form::None;
        return;
    }
    r.head(static_cast<uint32_t>(codes.size()));
    for (int32_t c : codes) r.i32(c);
    r.end();
}

Outcome history_writes(Context& ctx, const Request& req, Reply& r, const WriteService& s) {
    ItemReader in(ctx);
    std::vector<int32_t> codes;
    std::set<int32_t> written;
    for (uint32_t i = 0; i < req.count; ++i) {
        int32_t code = 0;
        bool refused = false;
        if (!write_block(in, ctx, req.by_name, s, code, written, refused))
            return refused ? Outcome::Refuse : in.failure();
        codes.push_back(code);
    }
    for (int32_t id : written) sync_alarm_state(s, id, ctx.state.clock());
    answer_write(r, req.by_name, codes);
    return Outcome::Reply;
}

// Only when the state changes is the object stored again, so a read that
// finds nothing new leaves the plant alone.
void sync_alarm_state(const WriteService& s, int32_t id, double now) {
    std::optional<ObjectRec> obj = s.plant->model->find(id);
    if (!obj) return;
    const ClassDef* cls = s.plant->model->scheme().by_kind(obj->kind);
    std::optional<AlarmPoint> p = alarm_point_of(*obj, *s.history);
    if (!cls || !cls->find("AS") || !p) return;
    bool unacked = false;
    for (const AlarmRecord& a : s.alarms->current(*p, *s.history, now))
        if (a.ta == 0) unacked = true;
    // The other bits of "AS" as they are when stored, not as read above.
    constexpr int32_t kUnchanged = 1;
    ObjectRec stored;
    s.plant->model->modify(id, [&](ObjectRec& o) {
        const int64_t old = int_field(o, "AS");
        const int64_t now_state = unacked ? (old | kStateUnacked) : (old & ~int64_t{kStateUnacked});
        if (now_state == old) return kUnchanged;
        o.fields["AS"] = now_state;
        return int32_t{0};
    }, stored);
}

bool read_object(ItemReader& in, bool by_name, const PlantModel& model,
                 std::optional<ObjectRec>& out) {
    if (by_name) {
        std::string name;
        if (!in.string(name, kMaxWireName)) return false;
        out = model.find_by_name(name);
        return true;
    }
    int32_t id = 0;
    if (!in.i32(id)) return false;
    out = model.find(id);
    return true;
}

void register_write_handlers(HandlerRegistry& registry, const WriteService& service) {
    auto bind = [service](Outcome (*handler)(Context&, const Request&, Reply&, const WriteService&)) {
        return [service, handler](Context& ctx, const Request& req, Reply& r) {
            return handler(ctx, req, r, service);
        };
    };
    registry.add(130, kWriteKind, bind(history_writes));
    registry.add(120, kUpdateKind, bind(field_updates));
    registry.add(120, kAlarmKind, bind(alarm_writes));
    registry.add(110, kAlarmKind, bind(alarm_reads));
    registry.add(110, kChildAlarmKind, bind(alarm_reads));
}

}  // namespace zcsim
