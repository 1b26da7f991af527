// The tables the simulator serves from its plant, one row per point of the
// databases this server holds:
//   "Point"     the point fields of the scheme's point classes (all but the
//               realtime area), in the order of first appearance; a code
//               whose type differs between classes is a double when any of
//               them is floating, else an int64; texts are variable strings
//   "Realtime"  "ID" int32, "GN" string, "TM" datetime, "DS" int16,
//               "AV" double: the current values the value commands answer
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/zc_sim_table.h"

namespace zcsim {

struct PlantPoint {
    ObjectRec rec;
    std::string global_name;  // "DB.NODE.POINT"
};

class PlantTable {
public:
    virtual ~PlantTable() = default;
    virtual std::vector<TableColumn> columns(const PlantService& plant) const = 0;
    // The point's row, one value per column.
    virtual std::vector<TableValue> row(const PlantPoint& point, const std::vector<TableColumn>& columns,
                                        const TableContext& ctx) const = 0;
};

const PlantTable& point_table();
const PlantTable& realtime_table();

// Every point of the databases this server holds, in id order.
std::vector<PlantPoint> served_points(const PlantService& plant);
// The point of that id or "DB.NODE.POINT" name, when this server holds it.
std::optional<PlantPoint> served_point(const PlantService& plant, int32_t id);
std::optional<PlantPoint> served_point(const PlantService& plant, const std::string& name);

// The points a request's keys name (zc_sim_table_select.cpp tells how keys
// are read), or every point of this server without keys; false with the
// failure to answer when a key names no point here.
bool requested_points(const PlantService& plant, const TableRequest& req, std::vector<PlantPoint>& points,
                      TableResponse& failure);
// "Limit": "n" keeps the first n rows, "a,b" skips a rows and keeps b;
// false when it is neither. Empty: everything.
bool parse_limit(const std::string& text, size_t& skip, size_t& keep);

// A time cell or option: a local time text "%Y-%m-%d %H:%M:%S", or seconds
// as a number; empty when it is neither.
std::optional<double> time_of(const TableValue& v);
// A request row's value in the column of that name (ASCII case ignored), or
// null when the column is missing or the value absent.
const TableValue* row_cell(const TableRequest& req, const TableRow& row, std::string_view column);
// A value as a number: integers and doubles as they are, texts as strtod
// reads them; 0 for null or absent.
double number_of(const TableValue* v);
// The same as a whole number (doubles truncated; 0 when not finite or
// beyond 64 bits), for ids and status words taken modulo their width.
int64_t integer_of(const TableValue* v);

}  // namespace zcsim
