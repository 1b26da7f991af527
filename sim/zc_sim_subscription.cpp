/*
 * Keeps the set of Realtime points one connection watches and builds the rows pushed to it. start
 * checks the table, takes off a "type" filter, prepares the remaining filters and the picked
 * columns, adds the keyed points through change, and returns a first response, with rows only when
 * Snapshot is set. changes compares each watched point with the value last sent, or in control
 * mode with its control-write count, and returns rows for those that differ. rows_of records the
 * value it sends, so a point is reported again only after a further change.
 */
#include "sim/zc_sim_subscription.h"

#include <strings.h>

#include <cstdlib>

#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_state.h"

namespace zcsim {
namespace {

// point_type_of's result indexes this array directly.
const char* const kTypeNames[] = {"AX", "DX", "I2", "I4", "R8"};

// The option text is read as an integer: "0", empty or non-numeric text is false, and "1" or "5"
// is true.
bool flag(const TableRequest& req, const char* key) { return std::atoll(req.text(key).c_str()) != 0; }

bool same(const CurrentValue& a, const CurrentValue& b) {
    return a.time == b.time && a.status == b.status && a.value == b.value;
}

}  // namespace

std::map<int32_t, PlantPoint> Subscription::keyed(const TableContext& ctx, const TableRequest& req) const {
    const PlantService& plant = *ctx.plant;
    std::map<int32_t, PlantPoint> out;
    auto take = [&](std::optional<PlantPoint> p) {
        // The map is keyed by id, and emplace ignores repeats, so a point named both by id and by
        // name appears once.
        if (p && type_matches(*p)) out.emplace(p->rec.id, std::move(*p));
    };
    for (int64_t id : req.int_keys)
        if (id >= INT32_MIN && id <= INT32_MAX) take(served_point(plant, static_cast<int32_t>(id)));
    for (const std::string& k : req.text_keys) {
        if (auto p = served_point(plant, k)) {
            take(std::move(p));
            continue;
        }
        // A text key that names no point is matched case-insensitively against database names
        // instead.
        for (const ObjectRec& db : plant.model->databases(plant.server_id)) {
            if (strcasecmp(db.name.c_str(), k.c_str()) != 0) continue;
            // A point belongs to the database when it is held by this server and its id shares the
            // top 11 bits with the database id: 0x0020ABCD matches database 0x00200000, but
            // 0x0040ABCD does not.
            for (PlantPoint& p : served_points(plant))
                if (plant.model->holder_of(p.rec.id) == plant.server_id && ((p.rec.id ^ db.id) & 0xFFE00000) == 0)
                    take(std::move(p));
        }
    }
    return out;
}

bool Subscription::type_matches(const PlantPoint& p) const {
    // An empty type filter admits every point.
    if (type_.empty()) return true;
    const std::optional<int> t = point_type_of(p.rec);
    return t && strcasecmp(kTypeNames[*t], type_.c_str()) == 0;
}

bool Subscription::start(const TableContext& ctx, const TableRequest& req, TableResponse& first,
                         TableResponse& failure) {
    if (req.table() != "Realtime") {
        failure = TableResponse::failure(kTableErrNotFound, "no subscriptions on table \"" + req.table() + "\"");
        return false;
    }
    control_ = flag(req, "Control");
    std::vector<TableFilter> rest;
    for (const TableFilter& f : req.filters) {
        // The type filter is consumed here, matched by name case-insensitively, and never reaches
        // filter_.
        if (strcasecmp(f.name.c_str(), "type") == 0) type_ = unquote(f.value);
        else rest.push_back(f);
    }
    const std::vector<TableColumn> all = realtime_table().columns(*ctx.plant);
    if (!filter_.prepare(rest, all, failure)) return false;
    for (const TableColumn& c : req.columns) {
        if (c.name == "*") {
            for (size_t i = 0; i < all.size(); ++i) picked_.push_back(i);
        } else if (int i = find_column(all, c.name); i >= 0) {
            picked_.push_back(static_cast<size_t>(i));
        } else {
            failure = TableResponse::failure(kTableErrNotFound, "no such column: \"" + c.name + "\"");
            return false;
        }
    }
    // A request that names no columns gets all of them.
    if (picked_.empty())
        for (size_t i = 0; i < all.size(); ++i) picked_.push_back(i);
    TableResponse ignored;
    // change's own rows are dropped; start builds the first response below.
    change(ctx, req, ignored);
    std::vector<int32_t> ids;
    // Without Snapshot the first response carries columns but no rows.
    if (flag(req, "Snapshot"))
        for (const auto& [id, w] : watched_) ids.push_back(id);
    first = rows_of(ctx, ids);
    return true;
}

void Subscription::change(const TableContext& ctx, const TableRequest& req, TableResponse& out) {
    // A point is removed only when a Subscribe option is present and false; with no Subscribe
    // option, keyed points are added.
    const bool removing = req.options.count("Subscribe") && !flag(req, "Subscribe");
    std::vector<int32_t> added;
    for (auto& [id, p] : keyed(ctx, req)) {
        if (removing) {
            watched_.erase(id);
            continue;
        }
        // An already-watched point keeps its last sent value, so re-subscribing does not trigger a
        // push.
        if (watched_.count(id)) continue;
        // The current control-write count is taken as a baseline, so only later writes count as
        // changes.
        Watched w{std::move(p), {}, ctx.values->control_writes(id)};
        w.sent = current_value(w.point.rec, *ctx.values, ctx.state.clock());
        watched_.emplace(id, std::move(w));
        added.push_back(id);
    }
    out = rows_of(ctx, added);
}

TableResponse Subscription::changes(const TableContext& ctx) {
    std::vector<int32_t> ids;
    for (auto& [id, w] : watched_) {
        // In control mode, value changes are ignored; only new control writes report a point.
        if (control_) {
            const uint64_t n = ctx.values->control_writes(id);
            if (n != w.control_writes) ids.push_back(id);
            w.control_writes = n;
            continue;
        }
        const CurrentValue now = current_value(w.point.rec, *ctx.values, ctx.state.clock());
        // sent is not updated here; rows_of updates it for each reported id.
        if (!same(now, w.sent)) ids.push_back(id);
    }
    return rows_of(ctx, ids);
}

TableResponse Subscription::rows_of(const TableContext& ctx, const std::vector<int32_t>& ids) {
    const std::vector<TableColumn> all = realtime_table().columns(*ctx.plant);
    TableResponse resp;
    resp.table = "Realtime";
    resp.has_table = true;
    for (size_t i : picked_) resp.columns.push_back(all[i]);
    for (int32_t id : ids) {
        Watched& w = watched_.at(id);
        w.sent = current_value(w.point.rec, *ctx.values, ctx.state.clock());
        std::vector<TableValue> row = realtime_table().row(w.point, all, ctx);
        // sent is already updated, so a change hidden by the filter is not reported later unless
        // the value changes again.
        if (!filter_.matches(row)) continue;
        std::vector<TableValue> out;
        for (size_t i : picked_) out.push_back(row[i]);
        resp.rows.push_back(std::move(out));
    }
    return resp;
}

}  // namespace zcsim
