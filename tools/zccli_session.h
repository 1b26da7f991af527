// What the data subcommands ask the server besides their main call: its
// clock, and what the schema says about points. All through zcapi4.h.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zcapi4.h"
#include "zccli.h"

namespace zccli {

struct GroupFree {
    void operator()(ZCGroup* g) const { zc2_free_group(g); }
};
using Group = std::unique_ptr<ZCGroup, GroupFree>;
// A group of the names (upper-cased by the library); null when memory runs out.
Group make_group(const std::vector<std::string>& names);

struct ResultFree {
    void operator()(ZCResult* r) const { zc2_free_result(r); }
};
using Result = std::unique_ptr<ZCResult, ResultFree>;

// Names as the server knows them: a-z upper-cased, as groups send them.
std::string upper(std::string name);

// Positions of the names grouped by database (the text before the first
// '.'), groups in order of first appearance. A request goes to the server
// of its first name whatever the others are, so the subcommands send one
// request per database.
std::vector<std::vector<size_t>> by_database(const std::vector<std::string>& names);
// The names at those positions.
std::vector<std::string> pick(const std::vector<std::string>& names, const std::vector<size_t>& positions);

// The server's clock in seconds, so that relative times ("-1h", "now")
// mean the same to the server as to its data; the local clock when the
// server does not tell it.
double server_now(ZCClient* client);

struct PointInfo {
    int type = -1;  // 0 AX, 1 DX, 2 I2, 3 I4, 4 R8; -1 unknown
    std::string unit;
    std::string set_text, reset_text;  // digital points: the texts of 1 and 0
    std::vector<double> limits;        // "LL" and "HL" of points that have them
};
// What the schema says of each named point; entries stay unknown where the
// server does not know the name, and all of them without a schema (a
// gateway), where nothing is asked.
std::vector<PointInfo> point_info(ZCClient* client, const Options& options, const std::vector<std::string>& names);

struct NamedPoint {
    std::string name;  // dotted: "UNIT1.BOILER.DRUM_LVL"
    int type = -1;     // as in PointInfo
};
// Names and types of point ids, for the ids the server can name; others
// are missing from the map.
std::map<int, NamedPoint> names_of(ZCClient* client, const Options& options, const std::vector<int>& ids);

// A value with its unit or its digital text: "312.5 MW", "1 (RUN)".
std::string value_text(double value, const PointInfo& info);

}  // namespace zccli
