// History reads: request items, per-point answers, and the two reply forms.
#include "sim/zc_sim_history_handlers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "sim/zc_sim_history.h"
#include "sim/zc_sim_history_modes.h"
#include "sim/zc_sim_items.h"
#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_stream.h"
#include "transport/zc_buffer.h"

namespace zcsim {
namespace {

constexpr uint32_t kVersionTagged = 0x30200;
constexpr uint32_t kMaxPoints = 100000;   // points one request may name
constexpr size_t kMaxNameBytes = 1024;
constexpr uint8_t kRefusedType = 0xFF;    // type byte -1: a code follows

struct Item {
    int32_t id = 0;
    std::string name;
    ModeQuery query;
};

// One point's answer, records already in wire form.
struct PointAnswer {
    int32_t error = 0;
    uint8_t type_byte = kRefusedType;
    size_t record_size = 0;
    size_t count = 0;
    std::vector<uint8_t> bytes;
};

// The time format of the connection. The greeting announced it; behind a
// gateway there is no greeting, and the simulator keeps the same choice.
bool times_double(const Context& ctx) { return ctx.state.config().hs; }

bool read_time(ItemReader& in, bool dbl, double& t) {
    if (!dbl) {
        int32_t v = 0;
        if (!in.i32(v)) return false;
        t = v;
        return true;
    }
    uint8_t b[8];
    if (!in.bytes(b, 8)) return false;
    uint64_t u = 0;
    for (uint8_t x : b) u = u << 8 | x;
    t = std::bit_cast<double>(u);
    return true;
}

// The top read writes its interval as int32 even with 8-byte times; its
// request has one point, so what is left of the message tells the forms
// apart: 4 bytes of interval and the end marker, or 8 and the end marker.
bool int_interval(const Context& ctx, const Request& req, bool dbl) {
    if (!dbl || req.kind() != 0x29 || req.count != 1) return !dbl;
    const bool last = ctx.stream == nullptr || ctx.stream->last_block_ended_message();
    return last && ctx.in.available() == 8;
}

bool read_item(Context& ctx, const Request& req, ItemReader& in, Item& item) {
    const bool dbl = times_double(ctx);
    int32_t reserved = 0;
    if (req.by_name ? !in.string(item.name, kMaxNameBytes) : !in.i32(item.id)) return false;
    if (!in.i32(item.query.mode) || !in.i32(reserved)) return false;
    if (!read_time(in, dbl, item.query.begin) || !read_time(in, dbl, item.query.end)) return false;
    return read_time(in, !int_interval(ctx, req, dbl) && dbl, item.query.interval);
}

// --- records in wire form ---

class RecordWriter {
public:
    RecordWriter(std::vector<uint8_t>& out, bool dbl) : out_(out), dbl_(dbl) {}

    void time(double t) {
        if (dbl_) return put(std::bit_cast<uint64_t>(t), 8);
        const double c = std::clamp(std::trunc(t), -2147483648.0, 2147483647.0);
        put(static_cast<uint32_t>(static_cast<int32_t>(c)), 4);
    }
    void i16(int16_t v) { put(static_cast<uint16_t>(v), 2); }
    void f64(double v) { put(std::bit_cast<uint64_t>(v), 8); }
    void value(int type, double v) {
        v = quantize(type, v);  // written values too: in range before the casts
        switch (type) {
            case 0: return put(std::bit_cast<uint32_t>(static_cast<float>(v)), 4);
            case 1: return put(v != 0 ? 1 : 0, 1);
            case 2: return put(static_cast<uint16_t>(static_cast<int16_t>(v)), 2);
            case 3: return put(static_cast<uint32_t>(static_cast<int32_t>(v)), 4);
            default: return f64(v);
        }
    }

private:
    void put(uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t>& out_;
    bool dbl_;
};

size_t record_size(RecordForm form, int type, bool dbl) {
    static const size_t value_bytes[] = {4, 1, 2, 4, 8};
    const size_t t = dbl ? 8 : 4;
    switch (form) {
        case RecordForm::Value: return t + 2 + value_bytes[type];
        case RecordForm::Double: return t + 2 + 8;
        case RecordForm::Stat: return t + 2 + 3 * 8 + 2 * t + 3 * 8;
        default: return 0;
    }
}

// Records travel newest first: the client fetches a reply backwards (last
// chunk first, each from its end), which hands them out oldest first.
void encode(const ModeAnswer& a, RecordForm form, int type, bool dbl, PointAnswer& out) {
    out.bytes.reserve(a.size() * out.record_size);  // bounded by the reply budget
    RecordWriter w(out.bytes, dbl);
    for (auto r = a.records.rbegin(); r != a.records.rend(); ++r) {
        w.time(r->time);
        w.i16(r->status);
        if (form == RecordForm::Value) w.value(type, r->value);
        else w.f64(r->value);
    }
    for (auto s = a.stats.rbegin(); s != a.stats.rend(); ++s) {
        w.time(s->time);
        w.i16(s->status);
        w.f64(s->value1), w.f64(s->value2), w.f64(s->value3);
        w.time(s->time1), w.time(s->time2);
        w.f64(s->value4), w.f64(s->value5), w.f64(s->value6);
    }
    out.count = a.size();
}

// --- answers ---

std::optional<HistPoint> find_point(const Item& item, bool by_name, const PlantService& plant,
                                   const HistoryStore& store) {
    std::optional<ObjectRec> obj =
        by_name ? plant.model->find_by_name(item.name) : plant.model->find(item.id);
    if (!obj || !plant.holds(obj->id)) return std::nullopt;
    return store.point_of(*obj);
}

// What one reply may still take: record bytes and records visited.
struct Budget {
    size_t bytes = kHistoryReplyBytes;
    double scans = kMaxScanPerReply;
};

PointAnswer answer(const Item& item, bool by_name, const PlantService& plant,
                   const HistoryStore& store, bool dbl, Budget& left) {
    PointAnswer out;
    std::optional<HistPoint> point = find_point(item, by_name, plant, store);
    if (!point) {
        out.error = kErrNotFound;
        return out;
    }
    const RecordForm form = record_form(item.query.mode);
    const size_t size = record_size(form, point->type, dbl);
    const double budget = size ? static_cast<double>(left.bytes / size) : 0;
    ModeAnswer a = answer_mode(store, *point, item.query, budget, left.scans);
    if (a.error != 0) {
        out.error = a.error;
        return out;
    }
    out.type_byte = static_cast<uint8_t>(kKindPoint + point->type);
    out.record_size = size;
    encode(a, form, point->type, dbl, out);
    left.bytes -= out.bytes.size();
    return out;
}

// --- reply forms ---

size_t chunk_count(const PointAnswer& a) {
    return std::max<size_t>(1, (a.count + kHistoryChunkRecords - 1) / kHistoryChunkRecords);
}

void put_chunk(Reply& r, const PointAnswer& a, size_t chunk) {
    const size_t first = chunk * kHistoryChunkRecords;
    const size_t n = std::min(kHistoryChunkRecords, a.count - std::min(first, a.count));
    r.i32(static_cast<int32_t>(n));
    r.raw(a.bytes.data() + first * a.record_size, n * a.record_size);
}

// Round by round: chunk 0 of every point, then chunk 1 of those that have
// one, ...; a marker byte 0 ends the data.
void put_tagged(Reply& r, const std::vector<PointAnswer>& answers) {
    size_t rounds = 1;
    for (const PointAnswer& a : answers) rounds = std::max(rounds, chunk_count(a));
    for (size_t round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < answers.size(); ++i) {
            const PointAnswer& a = answers[i];
            if (a.error != 0 ? round > 0 : round >= chunk_count(a)) continue;
            r.u8(1);
            r.i32(static_cast<int32_t>(i));
            r.u8(a.error != 0 ? kRefusedType : a.type_byte);
            if (a.error != 0) r.i32(a.error);
            else put_chunk(r, a, round);
        }
    }
    r.u8(0);
}

void put_point_by_point(Reply& r, const std::vector<PointAnswer>& answers) {
    for (const PointAnswer& a : answers) {
        r.u8(a.error != 0 ? kRefusedType : a.type_byte);
        if (a.error != 0) {
            r.i32(a.error);
            continue;
        }
        for (size_t c = 0; c * kHistoryChunkRecords < a.count; ++c) put_chunk(r, a, c);
        r.i32(0);
    }
}

Outcome history_read(Context& ctx, const Request& req, Reply& reply, const PlantService& plant,
                     const HistoryStore& store) {
    const bool tagged = req.kind() == 0x30;
    if (tagged && ctx.state.config().server_version < kVersionTagged) return Outcome::Refuse;
    if (req.by_name > 1 || req.count > kMaxPoints) return Outcome::Refuse;
    ItemReader in(ctx);
    std::vector<Item> items;
    for (uint32_t i = 0; i < req.count; ++i) {
        Item item;
        if (!read_item(ctx, req, in, item)) return in.failure();
        items.push_back(std::move(item));
    }
    const bool dbl = times_double(ctx);
    Budget left;
    std::vector<PointAnswer> answers;
    for (const Item& item : items)
        answers.push_back(answer(item, req.by_name == 1, plant, store, dbl, left));
    reply.head(req.count);
    if (tagged) put_tagged(reply, answers);
    else put_point_by_point(reply, answers);
    reply.end();
    return Outcome::Reply;
}

}  // namespace

void register_history_handlers(HandlerRegistry& registry, std::shared_ptr<const PlantService> plant,
                               std::shared_ptr<const HistoryStore> history) {
    for (uint8_t kind : {uint8_t{0x29}, uint8_t{0x30}}) {
        registry.add(110, kind, [plant, history](Context& ctx, const Request& req, Reply& r) {
            return history_read(ctx, req, r, *plant, *history);
        });
    }
}

}  // namespace zcsim
