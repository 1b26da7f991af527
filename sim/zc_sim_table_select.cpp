// "Select" on the plant's tables. The steps, in order:
//   keys      integer keys name points by id; text keys by "GN" name when
//             "Key" is "GN", by decimal id when it is "ID", and without a
//             "Key" by id when the text is a decimal number, else by name.
//             A key naming no point of this server fails the request.
//             Without keys every point of this server takes part, by id.
//   filters   applied to every column of the table (zc_sim_table_filter.h)
//   count(*)  a single requested column "count(*)" answers one row: the
//             number of matching rows (int64), "Limit" not applied
//   Limit     "n" keeps the first n rows, "a,b" skips a rows and keeps b
//   columns   the requested columns in their order, "*" for all of them; no
//             table in the request means all columns
#include <cctype>
#include <cstdlib>

#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_table_filter.h"
#include "sim/zc_sim_table_plant.h"

namespace zcsim {
namespace {

const char kCount[] = "count(*)";

bool is_decimal(const std::string& s) {
    size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return s.size() <= 11;
}

struct Keyed {
    std::vector<PlantPoint> points;
    std::string missing;  // the first key naming no point
    std::string bad_key_column;
};

Keyed keyed_points(const PlantService& plant, const TableRequest& req) {
    Keyed out;
    for (int64_t id : req.int_keys) {
        auto p = id >= INT32_MIN && id <= INT32_MAX ? served_point(plant, static_cast<int32_t>(id)) : std::nullopt;
        if (!p) {
            out.missing = std::to_string(id);
            return out;
        }
        out.points.push_back(std::move(*p));
    }
    const std::string key = req.text("Key");
    if (!req.text_keys.empty() && !key.empty() && key != "GN" && key != "ID") {
        out.bad_key_column = key;
        return out;
    }
    for (const std::string& k : req.text_keys) {
        const bool by_id = key == "ID" || (key.empty() && is_decimal(k));
        auto p = by_id ? (is_decimal(k) ? served_point(plant, static_cast<int32_t>(std::strtoll(k.c_str(), nullptr, 10)))
                                        : std::nullopt)
                       : served_point(plant, k);
        if (!p) {
            out.missing = k;
            return out;
        }
        out.points.push_back(std::move(*p));
    }
    return out;
}

}  // namespace

bool parse_limit(const std::string& text, size_t& skip, size_t& keep) {
    skip = 0;
    keep = SIZE_MAX;
    if (text.empty()) return true;
    const size_t comma = text.find(',');
    auto number = [](const std::string& s, size_t& out) {
        const std::string t = unquote(s);
        if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        out = static_cast<size_t>(std::strtoull(t.c_str(), nullptr, 10));
        return true;
    };
    if (comma == std::string::npos) return number(text, keep);
    return number(text.substr(0, comma), skip) && number(text.substr(comma + 1), keep);
}

bool requested_points(const PlantService& plant, const TableRequest& req, std::vector<PlantPoint>& points,
                      TableResponse& failure) {
    if (req.key_kind == 0) {
        points = served_points(plant);
        return true;
    }
    Keyed k = keyed_points(plant, req);
    if (!k.bad_key_column.empty()) {
        failure = TableResponse::failure(kTableErrNotFound, "keys on column \"" + k.bad_key_column + "\" not served");
        return false;
    }
    if (!k.missing.empty()) {
        failure = TableResponse::failure(kTableErrNotFound, "no such key: \"" + k.missing + "\"");
        return false;
    }
    points = std::move(k.points);
    return true;
}

namespace {

bool is_count(const TableRequest& req) {
    static const std::vector<TableColumn> count_column{TableColumn(kCount, kValInt64)};
    return req.columns.size() == 1 && find_column(count_column, req.columns[0].name) == 0;
}

// The requested columns as indices into the table's columns.
bool projection(const TableRequest& req, const std::vector<TableColumn>& all, std::vector<size_t>& out,
                TableResponse& failure) {
    if (!req.has_table) {
        for (size_t i = 0; i < all.size(); ++i) out.push_back(i);
        return true;
    }
    for (const TableColumn& c : req.columns) {
        if (c.name == "*") {
            for (size_t i = 0; i < all.size(); ++i) out.push_back(i);
            continue;
        }
        const int i = find_column(all, c.name);
        if (i < 0) {
            failure = TableResponse::failure(kTableErrNotFound, "no such column: \"" + c.name + "\"");
            return false;
        }
        out.push_back(static_cast<size_t>(i));
    }
    return true;
}

TableResponse select(TableContext& ctx, const TableRequest& req, const PlantTable& table, const std::string& name) {
    const PlantService& plant = *ctx.plant;
    const std::vector<TableColumn> all = table.columns(plant);
    std::vector<PlantPoint> points;
    TableResponse failure;
    if (!requested_points(plant, req, points, failure)) return failure;
    std::vector<std::vector<TableValue>> rows;
    rows.reserve(points.size());
    for (const PlantPoint& p : points) rows.push_back(table.row(p, all, ctx));
    return select_rows(req, name, all, rows);
}

}  // namespace

TableResponse select_rows(const TableRequest& req, const std::string& name, const std::vector<TableColumn>& all,
                          const std::vector<std::vector<TableValue>>& rows) {
    TableResponse failure;
    RowFilter filter;
    std::vector<size_t> picked;
    size_t skip = 0, keep = 0;
    const bool count = is_count(req);
    if (!filter.prepare(req.filters, all, failure)) return failure;
    if (!count && !projection(req, all, picked, failure)) return failure;
    if (!parse_limit(req.text("Limit"), skip, keep))
        return TableResponse::failure(kTableErrRequest, "bad \"Limit\": \"" + req.text("Limit") + "\"");

    TableResponse resp;
    resp.table = name;
    resp.has_table = true;
    int64_t matched = 0;
    for (const std::vector<TableValue>& row : rows) {
        if (!filter.matches(row)) continue;
        ++matched;
        if (count || static_cast<size_t>(matched) <= skip || resp.rows.size() >= keep) continue;
        std::vector<TableValue> out;
        out.reserve(picked.size());
        for (size_t i : picked) out.push_back(row[i]);
        resp.rows.push_back(std::move(out));
    }
    if (count) {
        resp.columns = {{kCount, kValInt64}};
        resp.rows = {{matched}};
        return resp;
    }
    for (size_t i : picked) resp.columns.push_back(all[i]);
    return resp;
}

void register_table_selects(TableRegistry& registry) {
    auto add = [&](const std::string& name, const PlantTable& table) {
        registry.add(name, "Select", [&table, name](TableContext& ctx, const TableRequest& req, const TableRegistry&) {
            return select(ctx, req, table, name);
        });
    };
    add("Point", point_table());
    add("Realtime", realtime_table());
}

}  // namespace zcsim
