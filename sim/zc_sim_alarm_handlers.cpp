// Alarm reads and alarm writes.
//
// Reads (command 110): kind 0x2A names points, kind 0x2B nodes whose
// points are read (a database stands for the points of all its nodes).
//   head (by-name flag 1: items are names), a 32-bit history flag, with
//   flag 1 the begin and end times, then the items.
// Reply: head whose count is the number of alarm records, the records
// (zc_sim_write_items.h), end marker. Points come in item order, each
// point's records by "TM". Items that name nothing contribute nothing; a
// history range too long to evaluate refuses the request.
//
// Writes (command 120, kind 0x2A): head (flag 0x0100 on gateways), a type
// byte, then per item the point id, time, status and value. Each record is
// kept as an alarm raised at its time; the answer is that of the history
// writes (answer_write).
#include <set>
#include <vector>

#include "sim/zc_sim_items.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_value_handlers.h"
#include "sim/zc_sim_values.h"
#include "sim/zc_sim_write_handlers.h"
#include "sim/zc_sim_write_items.h"

namespace zcsim {
namespace {

constexpr uint8_t kChildAlarmKind = 0x2B;
// Records one reply carries at most; more refuses the request.
constexpr size_t kMaxAlarmRecords = 1'000'000;

struct AlarmAsk {
    bool history = false;
    double begin = 0;
    double end = 0;
};

// The points an item stands for, in id order for nodes and databases.
std::vector<ObjectRec> points_of(const ObjectRec& obj, bool children, const PlantModel& model) {
    if (!children) {
        if (point_type_of(obj)) return {obj};
        return {};
    }
    std::vector<ObjectRec> out;
    for (const ObjectRec& c : model.children(obj.id)) {
        if (point_type_of(c))
            out.push_back(c);
        else if (obj.kind == kKindDatabase && c.kind == kKindNode)
            for (const ObjectRec& p : model.children(c.id))
                if (point_type_of(p)) out.push_back(p);
    }
    return out;
}

// The point's records for the request; false when the range is too long.
bool alarms_of(const WriteService& s, const ObjectRec& point, const AlarmAsk& ask, double now,
               std::vector<AlarmRecord>& out) {
    std::optional<AlarmPoint> p = alarm_point_of(point, *s.history);
    if (!p) return true;
    bool too_large = false;
    std::vector<AlarmRecord> found;
    if (ask.history) {
        found = s.alarms->between(*p, *s.history, ask.begin, ask.end, now, too_large);
    } else {
        sync_alarm_state(s, point.id, now);
        found = s.alarms->current(*p, *s.history, now);
    }
    out.insert(out.end(), found.begin(), found.end());
    return !too_large && out.size() <= kMaxAlarmRecords;
}

bool read_ask(ItemReader& in, bool dbl, AlarmAsk& ask, bool& bad) {
    uint32_t flag = 0;
    if (!in.u32(flag)) return false;
    bad = flag > 1;
    if (bad) return false;
    ask.history = flag == 1;
    return !ask.history || (read_time(in, dbl, ask.begin) && read_time(in, dbl, ask.end));
}

}  // namespace

Outcome alarm_reads(Context& ctx, const Request& req, Reply& r, const WriteService& s) {
    ItemReader in(ctx);
    const bool dbl = times_double(ctx);
    AlarmAsk ask;
    bool bad = false;
    if (!read_ask(in, dbl, ask, bad)) return bad ? Outcome::Refuse : in.failure();
    const double now = ctx.state.clock();
    std::vector<AlarmRecord> records;
    for (uint32_t i = 0; i < req.count; ++i) {
        std::optional<ObjectRec> obj;
        if (!read_object(in, req.by_name == 1, *s.plant->model, obj)) return in.failure();
        if (!obj) continue;
        for (const ObjectRec& p : points_of(*obj, req.kind() == kChildAlarmKind, *s.plant->model))
            if (!alarms_of(s, p, ask, now, records)) return Outcome::Refuse;
    }
    r.head(static_cast<uint32_t>(records.size()));
    for (const AlarmRecord& a : records) put_alarm(r, a, dbl);
    r.end();
    return Outcome::Reply;
}

Outcome alarm_writes(Context& ctx, const Request& req, Reply& r, const WriteService& s) {
    ItemReader in(ctx);
    const bool dbl = times_double(ctx);
    uint8_t type = 0;
    if (!in.u8(type)) return in.failure();
    if (type > kMaxValueType) return Outcome::Refuse;
    std::vector<int32_t> codes;
    std::set<int32_t> written;
    for (uint32_t i = 0; i < req.count; ++i) {
        int32_t id = 0;
        WrittenRecord w;
        if (!in.i32(id) || !read_record(in, dbl, type, w)) return in.failure();
        std::optional<ObjectRec> point = s.plant->model->find(id);
        std::optional<int> point_type = point ? point_type_of(*point) : std::nullopt;
        codes.push_back(point_type ? 0 : kErrNotFound);
        if (!point_type) continue;
        AlarmRecord a;
        a.tm = w.time;
        a.id = id;
        a.kind = static_cast<uint8_t>(kKindPoint + *point_type);
        a.status = static_cast<uint16_t>(w.status);
        a.value = quantize(*point_type, w.value);
        s.alarms->write(a);
        written.insert(id);
    }
    for (int32_t id : written) sync_alarm_state(s, id, ctx.state.clock());
    answer_write(r, req.by_name, codes);
    return Outcome::Reply;
}

}  // namespace zcsim
