// The simulator's table service: table requests and responses as the server
// holds them, and the dispatch by (table, action).
//
// A table request is a MessagePack message on the same connection as the
// binary commands: a header map (options, "Columns", "Indexes",
// "Filters"), row batches and a nil end marker. Its first byte, a map head,
// tells it from a binary command, whose first byte is the magic's 0x10.
// Requests are read and responses laid out here, over the transport's
// MessagePack primitives only, so a misreading in the client's table code
// cannot be mirrored by the server.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sim/zc_sim_plant.h"

namespace zcsim {

class SimState;
struct Peer;
struct PlantService;
class CurrentValues;
class HistoryStore;
class AlarmStore;

// Value type codes of the table protocol.
enum TableType : uint8_t {
    kValNull = 0, kValBool = 1, kValInt8 = 2, kValInt16 = 3, kValInt32 = 4, kValInt64 = 5,
    kValFloat = 6, kValDouble = 7, kValDatetime = 8, kValString = 9, kValBinary = 10,
    kValVariant = 11,
};

// A cell or option value: absent, an integer, a floating value, or bytes
// (text or binary, as the column's type says).
using TableValue = FieldValue;
// A value as text: bytes as they are, integers in decimal, floating values
// with "%.16g"; empty when absent.
std::string value_text(const TableValue& v);

struct TableColumn {
    TableColumn() = default;
    TableColumn(std::string n, uint8_t t) : name(std::move(n)), type(t) {}

    std::string name;
    uint8_t type = kValNull;
    uint32_t length = 0;  // declared width; 0 for variable-width columns
    bool mask = false;    // integer columns: a mask follows the value
    std::string expr;
};

struct TableFilter {
    std::string name;
    int op = 0;        // 0 "=" ... 10 "regexp"
    std::string value;
    int relation = 0;  // 0 AND, 1 OR: joins this filter to those before it
};

// A received row: one value per column, and each masked column's mask (0
// where the column has none).
struct TableRow {
    std::vector<TableValue> values;
    std::vector<int64_t> masks;
};

struct TableRequest {
    std::map<std::string, TableValue> options;  // keys byte-wise ascending
    bool has_table = false;  // a "Columns" list with at least one column came
    std::vector<TableColumn> columns;
    int key_kind = 0;  // 0 none, 20 32-bit ids, 21 64-bit ids, 25 texts (extension types)
    std::vector<int64_t> int_keys;
    std::vector<std::string> text_keys;
    std::vector<TableFilter> filters;
    std::vector<TableRow> rows;

    // An option's text: strings as they are, integers in decimal; empty
    // when missing.
    std::string text(const std::string& key) const;
    std::string table() const { return text("Table"); }
    std::string action() const { return text("Action"); }
    // "Reqid" as a number (sent as text or integer); 0 when missing.
    uint32_t reqid() const;
};

// The server's answer. Without columns it is a header only; with columns
// the rows follow in batches and a nil ends the message.
struct TableResponse {
    int32_t error_number = 0;
    std::string error;
    uint32_t reqid = 0;
    std::string table;  // sent as "Table" when not empty
    bool has_table = false;
    std::vector<TableColumn> columns;
    std::vector<std::vector<TableValue>> rows;

    static TableResponse failure(int32_t code, std::string text);
};

// Error numbers of the table service.
constexpr int32_t kTableErrRequest = -1;    // malformed request, unknown action, bad filter or SQL
constexpr int32_t kTableErrNotFound = -10;  // unknown table, column or key

// What a table handler may use.
struct TableContext {
    SimState& state;
    const Peer& peer;
    std::shared_ptr<const PlantService> plant;
    std::shared_ptr<CurrentValues> values;
    std::shared_ptr<HistoryStore> history;
    std::shared_ptr<AlarmStore> alarms;
    // Sends a response at once, before the one the handler returns (a
    // stream of responses, as subscriptions get); false once the
    // connection is gone.
    std::function<bool(const TableResponse&)> push;
};

class TableRegistry;
using TableHandler = std::function<TableResponse(TableContext&, const TableRequest&, const TableRegistry&)>;

// One handler per (table, action). Actions that name their table inside the
// request (ExecSQL) are registered under the empty table name and serve any
// "Table" option; they dispatch again by the table they find.
class TableRegistry {
public:
    void add(const std::string& table, const std::string& action, TableHandler handler);
    // Runs the handler for the request's table and action, or answers
    // "no such table" / "action not served".
    TableResponse dispatch(TableContext& ctx, const TableRequest& request) const;
    bool knows_table(const std::string& table) const;

private:
    std::map<std::pair<std::string, std::string>, TableHandler> handlers_;
};

// What the sessions of one server answer table requests with.
struct TableService {
    TableRegistry registry;
    std::shared_ptr<const PlantService> plant;
    std::shared_ptr<CurrentValues> values;
    std::shared_ptr<HistoryStore> history;
    std::shared_ptr<AlarmStore> alarms;
};

// A select over rows laid out as `all` (one value per column): filters,
// count(*), "Limit" and the requested columns, as every "Select" answers.
TableResponse select_rows(const TableRequest& req, const std::string& name, const std::vector<TableColumn>& all,
                          const std::vector<std::vector<TableValue>>& rows);

// The Select handlers of "Point" and "Realtime" and ExecSQL.
void register_table_selects(TableRegistry& registry);
void register_table_sql(TableRegistry& registry);
// "Update" on "Realtime": the status commands (force, clear force, status
// bits, whole-word writes).
void register_table_updates(TableRegistry& registry);
// "Select" on "Alarm" (current alarms) and "AAlarm" (alarm history).
void register_table_alarms(TableRegistry& registry);
// "Archive" selects, inserts, updates and deletes (zc_sim_table_archive.cpp).
void register_table_archive(TableRegistry& registry);
// Inserts of "Realtime" values and writes of "Point" definitions
// (zc_sim_table_edits.cpp).
void register_table_edits(TableRegistry& registry);

}  // namespace zcsim
