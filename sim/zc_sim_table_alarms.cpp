// "Select" on "Alarm" and "AAlarm": the alarms of this server's points as
// rows, the same alarms the binary alarm reads give.
//   "Alarm"   each point's current alarms at the clock
//   "AAlarm"  the alarms raised in a range: the "TM" filters of the request
//             when all its filters are joined by AND (">=" / ">" the begin,
//             "<=" / "<" the end), else the last day up to the clock; the
//             filters themselves then pick the rows
// Columns: "ID", "RT" (point type), "AL" (the limit's level: 1 plain, 2 for
// 0x10, 3 for 0x02, 4 for both), "AC" (the point's alarm count field),
// "TF", "TA", "TM", "DS", "AV" as the alarm records hold them, and the
// point's "PN" and "GN" names for filters. Filters, count(*), "Limit" and
// the requested columns as every select.
#include <algorithm>
#include <cstdlib>

#include "sim/zc_sim_state.h"
#include "sim/zc_sim_table_filter.h"
#include "sim/zc_sim_table_plant.h"
#include "sim/zc_sim_values.h"
#include "sim/zc_sim_write_handlers.h"

namespace zcsim {
namespace {

constexpr double kDefaultSpan = 86400;

const std::vector<TableColumn>& alarm_columns() {
    static const std::vector<TableColumn> columns = {
        {"ID", kValInt32},  {"RT", kValInt32},  {"AL", kValInt32}, {"AC", kValInt32},
        {"TF", kValDouble}, {"TA", kValDouble}, {"TM", kValDouble}, {"DS", kValInt32},
        {"AV", kValDouble}, {"PN", kValString}, {"GN", kValString},
    };
    return columns;
}

int64_t level_of(uint16_t ds) { return 1 + ((ds & 0x10) ? 1 : 0) + ((ds & 0x02) ? 2 : 0); }

std::vector<TableValue> alarm_row(const PlantPoint& p, const AlarmRecord& a) {
    auto ac = p.rec.fields.find("AC");
    const int64_t count = ac != p.rec.fields.end() && std::holds_alternative<int64_t>(ac->second)
                              ? std::get<int64_t>(ac->second) : 0;
    return {int64_t{a.id}, int64_t{*point_type_of(p.rec)}, level_of(a.status), count,
            a.tf, a.ta, a.tm, int64_t{a.status}, a.value, p.rec.name, p.global_name};
}

// The range the "TM" filters ask for; the last day without them.
void history_range(const TableRequest& req, double now, double& begin, double& end) {
    begin = now - kDefaultSpan;
    end = now;
    bool all_and = true;
    for (const TableFilter& f : req.filters) all_and = all_and && f.relation == 0;
    if (!all_and) return;
    bool from = false, to = false;
    for (const TableFilter& f : req.filters) {
        if (f.name != "TM" && f.name != "tm") continue;
        const std::string v = unquote(f.value);
        char* stop = nullptr;
        const double t = std::strtod(v.c_str(), &stop);
        if (v.empty() || *stop != '\0') continue;
        if (f.op == 2 || f.op == 4) {
            begin = from ? std::max(begin, t) : t;
            from = true;
        }
        if (f.op == 3 || f.op == 5) {
            end = to ? std::min(end, t) : t;
            to = true;
        }
    }
}

// The columns a point decides before any alarm is evaluated.
bool point_level(const std::string& column) {
    for (const char* c : {"ID", "RT", "AC", "PN", "GN"})
        if (find_column({TableColumn(c, kValNull)}, column) == 0) return true;
    return false;
}

// Whether the filters could still match some alarm of the point, judged from
// its own columns alone: each filter on them is true or false, every other
// one unknown, folded left to right as the select folds them (three-valued).
// Evaluating alarms costs a scan of the point's records, so points the
// filters rule out are skipped.
class PointPrefilter {
public:
    bool prepare(const std::vector<TableFilter>& filters, TableResponse& failure) {
        for (const TableFilter& f : filters) {
            Term t;
            t.relation = f.relation;
            t.known = point_level(f.name);
            TableFilter alone = f;
            alone.relation = 0;
            if (t.known && !t.filter.prepare({alone}, alarm_columns(), failure)) return false;
            terms_.push_back(std::move(t));
        }
        return true;
    }
    bool may_match(const std::vector<TableValue>& row) const {
        enum { kFalse, kTrue, kUnknown } acc = kTrue;
        bool first = true;
        for (const Term& t : terms_) {
            const auto v = !t.known ? kUnknown : t.filter.matches(row) ? kTrue : kFalse;
            if (first) acc = v;
            else if (t.relation == 0) acc = (acc == kFalse || v == kFalse) ? kFalse : (acc == kTrue && v == kTrue) ? kTrue : kUnknown;
            else acc = (acc == kTrue || v == kTrue) ? kTrue : (acc == kFalse && v == kFalse) ? kFalse : kUnknown;
            first = false;
        }
        return acc != kFalse;
    }

private:
    struct Term {
        int relation = 0;
        bool known = false;
        RowFilter filter;
    };
    std::vector<Term> terms_;
};

TableResponse select_alarms(TableContext& ctx, const TableRequest& req, bool history) {
    const WriteService s{ctx.plant, ctx.history, ctx.alarms};
    const double now = ctx.state.clock();
    double begin = 0, end = 0;
    if (history) history_range(req, now, begin, end);
    TableResponse failure;
    PointPrefilter prefilter;
    if (!prefilter.prepare(req.filters, failure)) return failure;
    std::vector<std::vector<TableValue>> rows;
    for (const PlantPoint& p : served_points(*ctx.plant)) {
        std::optional<AlarmPoint> ap = alarm_point_of(p.rec, *ctx.history);
        AlarmRecord blank;
        blank.id = p.rec.id;
        if (!ap || !prefilter.may_match(alarm_row(p, blank))) continue;
        bool too_large = false;
        std::vector<AlarmRecord> found;
        if (history) {
            found = ctx.alarms->between(*ap, *ctx.history, begin, end, now, too_large);
        } else {
            sync_alarm_state(s, p.rec.id, now);
            found = ctx.alarms->current(*ap, *ctx.history, now);
        }
        if (too_large) return TableResponse::failure(kTableErrRequest, "alarm range too long to evaluate");
        for (const AlarmRecord& a : found) rows.push_back(alarm_row(p, a));
    }
    return select_rows(req, history ? "AAlarm" : "Alarm", alarm_columns(), rows);
}

}  // namespace

void register_table_alarms(TableRegistry& registry) {
    registry.add("Alarm", "Select", [](TableContext& ctx, const TableRequest& req, const TableRegistry&) {
        return select_alarms(ctx, req, false);
    });
    registry.add("AAlarm", "Select", [](TableContext& ctx, const TableRequest& req, const TableRegistry&) {
        return select_alarms(ctx, req, true);
    });
}

}  // namespace zcsim
