// "Update" on "Realtime": the status commands. One request row per point,
// naming it by "ID" or by "GN", with "DS" (the status bits, and as its mask
// the bits to change) and, for a force or a whole-word write, "AV":
//   mask 0x0100, bit set     force: the point holds "AV" against its signal
//                            (current value, history and alarms) until
//   mask 0x0100, bit clear   the force is cleared
//   other masked bits        those status bits set or cleared
//   "DS" without a mask      the whole status word and "AV" written as the
//                            current value; overrides and forces end
// The answer is a table "ID", "EC" with one row per request row, in order;
// "EC" is -10 for a row naming no point of this server. Names are matched
// without regard to letter case.
#include <cctype>

#include "sim/zc_sim_history.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_table_filter.h"
#include "sim/zc_sim_table_plant.h"
#include "sim/zc_sim_values.h"

namespace zcsim {
namespace {

struct UpdateColumns {
    int id = -1;
    int name = -1;
    int status = -1;
    int value = -1;
};

std::optional<double> number_of(const TableValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
}

std::optional<PlantPoint> row_point(const PlantService& plant, const TableRow& row, const UpdateColumns& c) {
    if (c.id >= 0)
        if (auto* id = std::get_if<int64_t>(&row.values[c.id]))
            return *id >= INT32_MIN && *id <= INT32_MAX ? served_point(plant, static_cast<int32_t>(*id)) : std::nullopt;
    if (c.name >= 0)
        if (auto* name = std::get_if<std::string>(&row.values[c.name])) {
            // Names are kept upper-case; clients may send them as typed.
            std::string upper = *name;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return served_point(plant, upper);
        }
    return std::nullopt;
}

void apply(TableContext& ctx, const PlantPoint& p, uint16_t bits, uint16_t mask, bool whole_word,
           std::optional<double> value) {
    const int type = *point_type_of(p.rec);
    const double clock = ctx.state.clock();
    CurrentValues& values = *ctx.values;
    if (whole_word) {
        const double v = value ? held_value(type, *value) : current_value(p.rec, values, ctx.state.clock()).value;
        values.drop_override(p.rec.id);
        ctx.history->unforce(p.rec.id, clock);
        values.set(p.rec.id, {clock, static_cast<int16_t>(bits), v});
        return;
    }
    if (mask & kStatusForced) {
        if (bits & kStatusForced) {
            const double v = value ? held_value(type, *value) : current_value(p.rec, values, ctx.state.clock()).value;
            values.force(p.rec.id, v);
            ctx.history->force(p.rec.id, clock, v);
        } else {
            values.unforce(p.rec.id);
            ctx.history->unforce(p.rec.id, clock);
        }
    }
    const uint16_t others = static_cast<uint16_t>(mask & ~kStatusForced);
    if (others) values.set_status_bits(p.rec.id, others, bits);
}

TableResponse update_realtime(TableContext& ctx, const TableRequest& req, const TableRegistry&) {
    UpdateColumns c;
    c.id = find_column(req.columns, "ID");
    c.name = find_column(req.columns, "GN");
    c.status = find_column(req.columns, "DS");
    c.value = find_column(req.columns, "AV");
    if (c.status < 0 || (c.id < 0 && c.name < 0))
        return TableResponse::failure(kTableErrRequest, "an update of \"Realtime\" needs \"ID\" or \"GN\", and \"DS\"");
    const bool whole_word = !req.columns[c.status].mask;
    TableResponse resp;
    resp.table = "Realtime";
    resp.has_table = true;
    resp.columns = {{"ID", kValInt32}, {"EC", kValInt32}};
    for (const TableRow& row : req.rows) {
        std::optional<PlantPoint> p = row_point(*ctx.plant, row, c);
        if (!p) {
            resp.rows.push_back({int64_t{0}, int64_t{kTableErrNotFound}});
            continue;
        }
        const auto bits = static_cast<uint16_t>(number_of(row.values[c.status]).value_or(0));
        const auto mask = static_cast<uint16_t>(row.masks[c.status]);
        std::optional<double> value = c.value >= 0 ? number_of(row.values[c.value]) : std::nullopt;
        apply(ctx, *p, bits, mask, whole_word, value);
        resp.rows.push_back({int64_t{p->rec.id}, int64_t{0}});
    }
    return resp;
}

}  // namespace

void register_table_updates(TableRegistry& registry) {
    registry.add("Realtime", "Update", update_realtime);
}

}  // namespace zcsim
