/*
 * Turns request cells into times and numbers for the table handlers. time_of reads integers and
 * doubles as seconds, and text as "Y-M-D h:m:s" local time through mktime. row_cell finds a column
 * by name in the request's own columns. number_of and integer_of give 0 for absent or unreadable
 * cells.
 */
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "sim/zc_sim_table_filter.h"
#include "sim/zc_sim_table_plant.h"

namespace zcsim {

std::optional<double> time_of(const TableValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    auto* s = std::get_if<std::string>(&v);
    if (!s) return std::nullopt;
    std::tm tm{};
    int consumed = 0;
    // %n records how many characters were read, so any trailing character makes the text not a
    // time.
    if (std::sscanf(s->c_str(), "%d-%d-%d %d:%d:%d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
        static_cast<size_t>(consumed) != s->size())
        return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;  // the zone's own rule for that date, as the client's local time
    const std::time_t t = std::mktime(&tm);
    // mktime answers -1 when the fields name no representable time.
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<double>(t);
}

const TableValue* row_cell(const TableRequest& req, const TableRow& row, std::string_view column) {
    const int c = find_column(req.columns, column);
    if (c < 0 || static_cast<size_t>(c) >= row.values.size()) return nullptr;
    const TableValue& v = row.values[static_cast<size_t>(c)];
    // A nil cell counts as absent, so callers such as the archive's cell fall back to an option.
    return std::holds_alternative<std::monostate>(v) ? nullptr : &v;
}

double number_of(const TableValue* v) {
    if (!v) return 0;
    if (auto* i = std::get_if<int64_t>(v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(v)) return *d;
    if (auto* s = std::get_if<std::string>(v)) return std::strtod(s->c_str(), nullptr);
    return 0;
}

int64_t integer_of(const TableValue* v) {
    if (!v) return 0;
    if (auto* i = std::get_if<int64_t>(v)) return *i;
    if (auto* s = std::get_if<std::string>(v)) return std::strtoll(s->c_str(), nullptr, 10);
    // Doubles truncate toward zero (3.9 gives 3, -3.9 gives -3), and values beyond about ±9.2e18
    // give 0 because they cannot be cast to int64_t.
    const double d = number_of(v);
    return d > -9.2e18 && d < 9.2e18 ? static_cast<int64_t>(d) : 0;
}

}  // namespace zcsim
