// Writes to the plant's tables. Every row (or key) is answered by a row of
// "ID" int32 and "EC" int32: 0, -10 for a point not held here, -1 for a row
// that cannot be applied (no usable time, a name that does not place a
// point), or the model's own code (-17 a name taken).
//
// "Realtime" Insert (Update is the status commands' handler,
//   zc_sim_table_update.cpp): a row names its point by "ID" (else "GN") and
//   gives "TM" (local time text or seconds), "DS" and "AV"; the value
//   becomes the point's current value.
// "Point" Update: a row names its point by "ID" (else "GN"); every other
//   column that is a field of the point's class is set ("PN" renames it).
// "Point" Insert: "GN" is "DB.NODE.NAME" of the new point, "RT" its point
//   type (0 AX when absent); other columns set fields as for Update.
// "Point" Delete: the keys name the points to remove.
#include <cstdlib>

#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_table_filter.h"
#include "sim/zc_sim_table_plant.h"
#include "sim/zc_sim_values.h"

namespace zcsim {
namespace {

std::optional<PlantPoint> row_point(const TableContext& ctx, const TableRequest& req, const TableRow& row) {
    if (const TableValue* id = row_cell(req, row, "ID")) return served_point(*ctx.plant, static_cast<int32_t>(integer_of(id)));
    if (const TableValue* gn = row_cell(req, row, "GN")) return served_point(*ctx.plant, value_text(*gn));
    return std::nullopt;
}

TableResponse codes(const std::string& table, std::vector<std::vector<TableValue>> rows) {
    TableResponse resp;
    resp.table = table;
    resp.has_table = true;
    resp.columns = {{"ID", kValInt32}, {"EC", kValInt32}};
    resp.rows = std::move(rows);
    return resp;
}

TableResponse write_values(TableContext& ctx, const TableRequest& req, const TableRegistry&) {
    std::vector<std::vector<TableValue>> out;
    for (const TableRow& row : req.rows) {
        const std::optional<PlantPoint> p = row_point(ctx, req, row);
        const TableValue* tm = row_cell(req, row, "TM");
        const std::optional<double> t = tm ? time_of(*tm) : std::nullopt;
        int32_t code = 0;
        if (!p) code = kTableErrNotFound;
        else if (!t) code = kTableErrRequest;
        else
            ctx.values->set(p->rec.id, {*t, static_cast<int16_t>(integer_of(row_cell(req, row, "DS"))),
                                        held_value(point_type_of(p->rec).value_or(4), number_of(row_cell(req, row, "AV")))});
        out.push_back({int64_t{p ? p->rec.id : static_cast<int32_t>(integer_of(row_cell(req, row, "ID")))}, int64_t{code}});
    }
    return codes("Realtime", std::move(out));
}

// The row's columns that are fields of the class, in the class's types.
void set_fields(const ClassDef* cls, const TableRequest& req, const TableRow& row, ObjectRec& obj) {
    for (size_t c = 0; c < req.columns.size() && c < row.values.size(); ++c) {
        const std::string& code = req.columns[c].name;
        const TableValue& v = row.values[c];
        const FieldDef* f = cls ? cls->find(code) : nullptr;
        if (!f || std::holds_alternative<std::monostate>(v) || code == "ID" || code == "ND" || code == "GN" ||
            code == "RT")
            continue;
        if (code == "PN") obj.name = value_text(v);
        switch (f->type) {
            case kTypeFloat: case kTypeDouble: obj.fields[code] = number_of(&v); break;
            case kTypeChar: case kTypeVarchar: case kTypeBinary: obj.fields[code] = value_text(v); break;
            default: obj.fields[code] = integer_of(&v); break;
        }
    }
}

TableResponse update_points(TableContext& ctx, const TableRequest& req, const TableRegistry&) {
    std::vector<std::vector<TableValue>> out;
    PlantModel& model = *ctx.plant->model;
    for (const TableRow& row : req.rows) {
        const std::optional<PlantPoint> p = row_point(ctx, req, row);
        int32_t code = kTableErrNotFound;
        if (p) {
            ObjectRec stored;
            code = model.modify(p->rec.id, [&](ObjectRec& obj) {
                set_fields(model.scheme().by_kind(obj.kind), req, row, obj);
                return 0;
            }, stored);
        }
        out.push_back({int64_t{p ? p->rec.id : 0}, int64_t{code}});
    }
    return codes("Point", std::move(out));
}

TableResponse insert_points(TableContext& ctx, const TableRequest& req, const TableRegistry&) {
    std::vector<std::vector<TableValue>> out;
    PlantModel& model = *ctx.plant->model;
    for (const TableRow& row : req.rows) {
        const TableValue* gn = row_cell(req, row, "GN");
        const std::string name = gn ? value_text(*gn) : std::string();
        const size_t dot = name.rfind('.');
        const auto node = dot == std::string::npos ? std::nullopt : model.find_by_name(name.substr(0, dot));
        const int type = static_cast<int>(integer_of(row_cell(req, row, "RT")));
        int32_t code = kTableErrRequest;
        ObjectRec stored;
        if (node && node->kind == kKindNode && ctx.plant->holds(node->id) && type >= 0 && type < kPointTypes) {
            ObjectRec obj;
            obj.kind = static_cast<uint8_t>(kKindPoint + type);
            obj.parent = node->id;
            obj.name = name.substr(dot + 1);
            set_fields(model.scheme().by_kind(obj.kind), req, row, obj);
            code = model.insert(std::move(obj), ctx.plant->server_id, stored);
        }
        out.push_back({int64_t{code == 0 ? stored.id : 0}, int64_t{code}});
    }
    return codes("Point", std::move(out));
}

TableResponse delete_points(TableContext& ctx, const TableRequest& req, const TableRegistry&) {
    std::vector<std::vector<TableValue>> out;
    auto remove = [&](std::optional<PlantPoint> p, int64_t shown) {
        const int32_t code = p ? ctx.plant->model->remove(p->rec.id) : kTableErrNotFound;
        out.push_back({p ? int64_t{p->rec.id} : shown, int64_t{code}});
    };
    for (int64_t id : req.int_keys)
        remove(id >= INT32_MIN && id <= INT32_MAX ? served_point(*ctx.plant, static_cast<int32_t>(id)) : std::nullopt, id);
    for (const std::string& k : req.text_keys) {
        char* end = nullptr;
        const long long id = std::strtoll(k.c_str(), &end, 10);
        const bool decimal = !k.empty() && end && *end == '\0';
        remove(decimal ? served_point(*ctx.plant, static_cast<int32_t>(id)) : served_point(*ctx.plant, k), 0);
    }
    return codes("Point", std::move(out));
}

}  // namespace

void register_table_edits(TableRegistry& registry) {
    registry.add("Realtime", "Insert", write_values);
    registry.add("Point", "Update", update_points);
    registry.add("Point", "Insert", insert_points);
    registry.add("Point", "Delete", delete_points);
}

}  // namespace zcsim
