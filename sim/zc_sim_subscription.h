// A subscription on a session: a table request with "Async" = "1" on the
// "Realtime" table. The session answers it with a stream of responses on
// that connection until the connection closes:
//   - a snapshot of the subscribed points first, when "Snapshot" asks;
//   - then, for value subscriptions, the rows of subscribed points whose
//     value, status or time changed (signal ticks and writes);
//   - for "Control" subscriptions, the rows of subscribed points that got
//     a control write (command or feedback) since the last push;
//   - a later request with "Subscribe" 1 adds its points (their current
//     rows are pushed at once), with "Subscribe" 0 removes them.
// Keys name points by id or name; a text key naming a database of this
// server takes all its points; keys this server does not hold are skipped.
// A filter "type" keeps points of that type (AX, DX, I2, I4, R8); other
// filters apply to the "Realtime" columns.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "sim/zc_sim_table.h"
#include "sim/zc_sim_table_filter.h"
#include "sim/zc_sim_table_plant.h"
#include "sim/zc_sim_values.h"

namespace zcsim {

class Subscription {
public:
    // Takes the first request; false with `failure` when it cannot be
    // served. `first` is the snapshot (empty of rows without "Snapshot").
    bool start(const TableContext& ctx, const TableRequest& req, TableResponse& first, TableResponse& failure);
    // A later request on the same connection: adds or removes points. The
    // rows to push at once (points just added) are in `out`.
    void change(const TableContext& ctx, const TableRequest& req, TableResponse& out);
    // The rows that changed since the last push (none: no rows).
    TableResponse changes(const TableContext& ctx);

private:
    struct Watched {
        PlantPoint point;
        CurrentValue sent;
        uint64_t control_writes = 0;
    };
    std::map<int32_t, PlantPoint> keyed(const TableContext& ctx, const TableRequest& req) const;
    bool type_matches(const PlantPoint& p) const;
    TableResponse rows_of(const TableContext& ctx, const std::vector<int32_t>& ids);

    bool control_ = false;
    std::string type_;  // a "type" filter's value, empty for none
    RowFilter filter_;
    std::vector<size_t> picked_;  // requested "Realtime" columns
    std::map<int32_t, Watched> watched_;
};

}  // namespace zcsim
