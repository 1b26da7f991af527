/*
 * Two table shapes are served over the plant's points. PointTable takes its columns from the
 * fields of the scheme's point classes and fills each row from the point record's fields.
 * RealtimeTable has fixed columns filled from the point's current value. Each table is a
 * function-local static returned by reference. served_points walks databases, then nodes, then
 * points, naming each point "DB.NODE.POINT". served_point accepts one point by id or name only
 * when it is a point, the plant holds it, and its node and database resolve.
 */
#include "sim/zc_sim_table_plant.h"

#include <algorithm>

#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_values.h"

namespace zcsim {
namespace {

// Fields in area 0 are left out of the Point table's columns.
constexpr int32_t kRealtimeArea = 0;

uint8_t table_type(const FieldDef& f) {
    // ID and ND are int32 whatever their field type says.
    if (f.code == "ID" || f.code == "ND") return kValInt32;
    switch (f.type) {
        case kTypeBool: return kValBool;
        case kTypeByte: case kTypeShort: return kValInt32;
        case kTypeInt: case kTypeTime: case kTypeDatetime: return kValInt64;
        case kTypeFloat: case kTypeDouble: return kValDouble;
        case kTypeChar: case kTypeVarchar: return kValString;
        // Any field type not listed becomes binary.
        default: return kValBinary;
    }
}

// One type for a code that the point classes type differently.
uint8_t merged(uint8_t a, uint8_t b) {
    // int32 with int64 gives int64, int32 with double gives double, and text or binary with any
    // other type gives string. Two integer types that differ, even bool with int32, widen to
    // int64.
    if (a == b) return a;
    if (a == kValString || b == kValString || a == kValBinary || b == kValBinary) return kValString;
    if (a == kValDouble || b == kValDouble) return kValDouble;
    return kValInt64;
}

class PointTable final : public PlantTable {
public:
    std::vector<TableColumn> columns(const PlantService& plant) const override {
        std::vector<TableColumn> out;
        for (int t = 0; t < kPointTypes; ++t) {
            const ClassDef* c = plant.model->scheme().by_kind(static_cast<uint8_t>(kKindPoint + t));
            if (!c) continue;
            for (const FieldDef& f : c->fields) {
                if (f.area == kRealtimeArea) continue;
                // The linear search keeps columns in order of first appearance and merges a code
                // that appears in several classes into one column.
                auto it = std::find_if(out.begin(), out.end(), [&](const TableColumn& col) { return col.name == f.code; });
                if (it != out.end()) it->type = merged(it->type, table_type(f));
                else out.push_back({f.code, table_type(f)});
            }
        }
        return out;
    }

    std::vector<TableValue> row(const PlantPoint& p, const std::vector<TableColumn>& columns,
                                const TableContext&) const override {
        std::vector<TableValue> out;
        for (const TableColumn& c : columns) {
            auto it = p.rec.fields.find(c.name);
            // A field missing from this record becomes an absent value, which no filter condition
            // matches.
            TableValue v = it == p.rec.fields.end() ? TableValue{} : it->second;
            // GN falls back to the built global name only when the record has no GN field.
            if (c.name == "GN" && std::holds_alternative<std::monostate>(v)) v = p.global_name;
            // A field typed as text in one class and as a number in another.
            if (c.type == kValString && !std::holds_alternative<std::string>(v) &&
                !std::holds_alternative<std::monostate>(v))
                v = std::holds_alternative<int64_t>(v) ? std::to_string(std::get<int64_t>(v)) : std::to_string(std::get<double>(v));
            out.push_back(std::move(v));
        }
        return out;
    }
};

class RealtimeTable final : public PlantTable {
public:
    std::vector<TableColumn> columns(const PlantService&) const override {
        return {{"ID", kValInt32}, {"GN", kValString}, {"TM", kValDatetime}, {"DS", kValInt16}, {"AV", kValDouble}};
    }

    std::vector<TableValue> row(const PlantPoint& p, const std::vector<TableColumn>&,
                                const TableContext& ctx) const override {
        // The value comes from the record, the context's value store and the state clock at the
        // time of the call.
        const CurrentValue v = current_value(p.rec, *ctx.values, ctx.state.clock());
        // The order must follow columns(); ID and DS are widened into the variant's int64_t
        // alternative.
        return {int64_t{p.rec.id}, p.global_name, v.time, int64_t{v.status}, v.value};
    }
};

std::optional<PlantPoint> as_served(const PlantService& plant, std::optional<ObjectRec> rec) {
    // Rejects a missing record, a record that is not a point, and a point this plant does not
    // hold.
    if (!rec || !point_type_of(*rec) || !plant.holds(rec->id)) return std::nullopt;
    auto node = plant.model->find(rec->parent);
    // The database is the parent of the point's node, mirroring the walk in served_points.
    auto db = node ? plant.model->find(node->parent) : std::nullopt;
    if (!db) return std::nullopt;
    std::string name = db->name + "." + node->name + "." + rec->name;
    return PlantPoint{std::move(*rec), std::move(name)};
}

}  // namespace

const PlantTable& point_table() {
    static const PointTable table;
    return table;
}

const PlantTable& realtime_table() {
    static const RealtimeTable table;
    return table;
}

std::vector<PlantPoint> served_points(const PlantService& plant) {
    std::vector<PlantPoint> out;
    for (const ObjectRec& db : plant.model->databases(plant.server_id))
        for (const ObjectRec& node : plant.model->children(db.id))
            for (ObjectRec& p : plant.model->children(node.id)) {
                if (!point_type_of(p)) continue;
                std::string name = db.name + "." + node.name + "." + p.name;
                out.push_back({std::move(p), std::move(name)});
            }
    // Sorting by id makes the order independent of the database and node walk.
    std::sort(out.begin(), out.end(), [](const PlantPoint& a, const PlantPoint& b) { return a.rec.id < b.rec.id; });
    return out;
}

std::optional<PlantPoint> served_point(const PlantService& plant, int32_t id) {
    return as_served(plant, plant.model->find(id));
}

std::optional<PlantPoint> served_point(const PlantService& plant, const std::string& name) {
    return as_served(plant, plant.model->find_by_name(name));
}

}  // namespace zcsim
