// "Archive": the history as a table.
//
// Select: keys name the points (as for "Point"); "begin" and "end" bound
// the range (local time texts), "interval" is seconds and "mode" one of
// raw, plot, span, stat (zc_sim_history_modes.h computes them). Rows of
// raw, plot and span are "ID" int32, "TM" datetime, "DS" int16, "AV"
// double, point after point; stat answers one row per interval: "ID",
// "TM" (the interval's start), "MAXV", "MAXTIME", "MINV", "MINTIME",
// "AVGV". "Limit" applies to the rows of the whole answer. A point whose
// range is too large for the simulator fails the request (-11).
//
// Insert and Update store one written record per row ("ID", or the
// "ext_id" option, "TM", or "ext_tm", "DS", "AV"; a written record at the
// same time is replaced). Delete with rows removes the written record at
// each row's time; Delete without rows removes, for each key, the written
// records from "begin" to "end" and answers without a table. Generated
// records are the signal's and are never removed. Rows answer "ID" and
// "EC": 0, -10 for a point not held here (or, deleting, no written record
// at that time), -1 for a row without a usable time.
#include <cstdlib>

#include "sim/zc_sim_history_modes.h"
#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_table_filter.h"
#include "sim/zc_sim_table_plant.h"

namespace zcsim {
namespace {

constexpr int32_t kModeRaw = 0, kModeSpan = 1, kModePlot = 2, kModeStat = 15;

bool mode_code(const std::string& name, int32_t& code) {
    if (name == "raw") code = kModeRaw;
    else if (name == "span") code = kModeSpan;
    else if (name == "plot") code = kModePlot;
    else if (name == "stat") code = kModeStat;
    else return false;
    return true;
}

std::optional<double> time_option(const TableRequest& req, const char* key) {
    auto it = req.options.find(key);
    return it == req.options.end() ? std::nullopt : time_of(it->second);
}

std::vector<TableColumn> record_columns() {
    return {{"ID", kValInt32}, {"TM", kValDatetime}, {"DS", kValInt16}, {"AV", kValDouble}};
}

std::vector<TableColumn> stat_columns() {
    return {{"ID", kValInt32},   {"TM", kValDatetime}, {"MAXV", kValDouble}, {"MAXTIME", kValDouble},
            {"MINV", kValDouble}, {"MINTIME", kValDouble}, {"AVGV", kValDouble}};
}

void add_rows(TableResponse& resp, int32_t id, const ModeAnswer& a) {
    for (const HistRecord& r : a.records) resp.rows.push_back({int64_t{id}, r.time, int64_t{r.status}, r.value});
    for (const StatRecord& s : a.stats)
        resp.rows.push_back({int64_t{id}, s.time, s.value2, s.time2, s.value1, s.time1, s.value3});
}

TableResponse select(TableContext& ctx, const TableRequest& req, const TableRegistry&) {
    int32_t mode = 0;
    const auto begin = time_option(req, "begin"), end = time_option(req, "end");
    if (!mode_code(req.text("mode"), mode)) return TableResponse::failure(kTableErrRequest, "bad \"mode\": \"" + req.text("mode") + "\"");
    if (!begin || !end) return TableResponse::failure(kTableErrRequest, "\"begin\" and \"end\" must be times");
    if (!req.filters.empty()) return TableResponse::failure(kTableErrRequest, "filters are not served on \"Archive\"");
    size_t skip = 0, keep = 0;
    if (!parse_limit(req.text("Limit"), skip, keep))
        return TableResponse::failure(kTableErrRequest, "bad \"Limit\": \"" + req.text("Limit") + "\"");
    TableResponse failure;
    std::vector<PlantPoint> points;
    if (!requested_points(*ctx.plant, req, points, failure)) return failure;

    TableResponse resp;
    resp.table = "Archive";
    resp.has_table = true;
    resp.columns = mode == kModeStat ? stat_columns() : record_columns();
    const ModeQuery q{mode, *begin, *end, std::strtod(req.text("interval").c_str(), nullptr)};
    double scan_left = kMaxScanPerReply;
    for (const PlantPoint& p : points) {
        const std::optional<HistPoint> hp = ctx.history->point_of(p.rec);
        if (!hp) continue;
        const ModeAnswer a = answer_mode(*ctx.history, *hp, q, kMaxScanPerReply, scan_left);
        if (a.error != 0) return TableResponse::failure(a.error, "history of " + p.global_name + " refused");
        add_rows(resp, p.rec.id, a);
    }
    // "Limit" over the whole answer.
    if (skip >= resp.rows.size()) resp.rows.clear();
    else resp.rows.erase(resp.rows.begin(), resp.rows.begin() + static_cast<long>(skip));
    if (resp.rows.size() > keep) resp.rows.resize(keep);
    return resp;
}

// A row's value by column name, else the option's; null when neither.
const TableValue* cell(const TableRequest& req, const TableRow& row, const char* column, const char* option) {
    if (const TableValue* v = row_cell(req, row, column)) return v;
    if (!option) return nullptr;
    auto it = req.options.find(option);
    return it == req.options.end() ? nullptr : &it->second;
}

std::optional<double> time_cell(const TableRequest& req, const TableRow& row) {
    const TableValue* v = cell(req, row, "TM", "ext_tm");
    return v ? time_of(*v) : std::nullopt;
}

TableResponse row_codes(std::vector<std::vector<TableValue>> rows) {
    TableResponse resp;
    resp.table = "Archive";
    resp.has_table = true;
    resp.columns = {{"ID", kValInt32}, {"EC", kValInt32}};
    resp.rows = std::move(rows);
    return resp;
}

// One record per row: stored (Insert, Update) or removed (Delete).
TableResponse edit_rows(TableContext& ctx, const TableRequest& req, bool remove) {
    std::vector<std::vector<TableValue>> out;
    for (const TableRow& row : req.rows) {
        const auto id = static_cast<int32_t>(integer_of(cell(req, row, "ID", "ext_id")));
        const std::optional<double> t = time_cell(req, row);
        const std::optional<PlantPoint> p = served_point(*ctx.plant, id);
        const std::optional<HistPoint> hp = p ? ctx.history->point_of(p->rec) : std::nullopt;
        int32_t code = 0;
        if (!hp) code = kTableErrNotFound;
        else if (!t) code = kTableErrRequest;
        else if (remove) code = ctx.history->erase(id, *t, *t) > 0 ? 0 : kTableErrNotFound;
        else
            ctx.history->insert(id, {*t, static_cast<int16_t>(integer_of(cell(req, row, "DS", nullptr))),
                                     quantize(hp->type, number_of(cell(req, row, "AV", nullptr)))});
        out.push_back({int64_t{id}, int64_t{code}});
    }
    return row_codes(std::move(out));
}

// Delete of the keys' written records from "begin" to "end".
TableResponse delete_range(TableContext& ctx, const TableRequest& req) {
    const auto begin = time_option(req, "begin"), end = time_option(req, "end");
    if (!begin || !end) return TableResponse::failure(kTableErrRequest, "\"begin\" and \"end\" must be times");
    TableResponse failure;
    std::vector<PlantPoint> points;
    if (req.key_kind == 0) return TableResponse::failure(kTableErrRequest, "a range delete needs keys");
    if (!requested_points(*ctx.plant, req, points, failure)) return failure;
    for (const PlantPoint& p : points) ctx.history->erase(p.rec.id, *begin, *end);
    return {};
}

}  // namespace

void register_table_archive(TableRegistry& registry) {
    registry.add("Archive", "Select", select);
    auto store = [](TableContext& ctx, const TableRequest& req, const TableRegistry&) {
        return edit_rows(ctx, req, false);
    };
    registry.add("Archive", "Insert", store);
    registry.add("Archive", "Update", store);
    registry.add("Archive", "Delete", [](TableContext& ctx, const TableRequest& req, const TableRegistry&) {
        return req.rows.empty() ? delete_range(ctx, req) : edit_rows(ctx, req, true);
    });
}

}  // namespace zcsim
