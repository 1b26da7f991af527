// Writing a table response: the header map with "Errno", "Error" (when
// set), "Reqid" (when not 0) and "Table" (when named), in byte-wise key
// order, then "Columns"; with columns, the rows follow in batches and a nil
// ends the content. A response without columns is the header alone.
#include "sim/zc_sim_table_rows.h"
#include "sim/zc_sim_table_wire.h"
#include "transport/zc_buffer.h"

namespace zcsim {
namespace {

// Writes an array with one map per column. Each map's keys are Name, Type, Length and Offset, then
// Mask and Expr when present. Offset comes from the layout, not from the column, so it matches
// where write_row puts the value. The loop stops at the first nonzero code and returns it.
int write_columns(ZCBuffer& out, const std::vector<TableColumn>& columns, const RowLayout& layout) {
    int r = out.pack_array(static_cast<uint32_t>(columns.size()));
    for (size_t i = 0; r == 0 && i < columns.size(); ++i) {
        const TableColumn& c = columns[i];
        // The pair count must match the pairs written below: a masked column with an expression
        // gets 6, a plain one 4.
        r = out.pack_map(4 + (c.mask ? 1 : 0) + (c.expr.empty() ? 0 : 1));
        if (r == 0) r = out.pack_string("Name");
        if (r == 0) r = out.pack_string(c.name);
        if (r == 0) r = out.pack_string("Type");
        if (r == 0) r = out.pack_int64(c.type);
        if (r == 0) r = out.pack_string("Length");
        if (r == 0) r = out.pack_int64(c.length);
        if (r == 0) r = out.pack_string("Offset");
        if (r == 0) r = out.pack_int64(layout.wire_offset(i));
        if (r == 0 && c.mask) r = out.pack_string("Mask");
        if (r == 0 && c.mask) r = out.pack_int64(1);
        if (r == 0 && !c.expr.empty()) r = out.pack_string("Expr");
        if (r == 0 && !c.expr.empty()) r = out.pack_string(c.expr);
    }
    return r;
}

int write_rows(ZCBuffer& out, const TableResponse& resp, const std::vector<TableColumn>& columns,
               const RowLayout& layout, size_t batch_rows) {
    // A batch size of 0 is taken as 1 so that `at` still advances.
    const size_t batch = batch_rows == 0 ? 1 : batch_rows;
    int r = 0;
    for (size_t at = 0; r == 0 && at < resp.rows.size(); at += batch) {
        // The last batch may be short: 5 rows in batches of 2 go out as arrays of 2, 2 and 1.
        const size_t n = std::min(batch, resp.rows.size() - at);
        r = out.pack_array(static_cast<uint32_t>(n));
        for (size_t i = 0; r == 0 && i < n; ++i) r = write_row(out, columns, layout, resp.rows[at + i]);
    }
    // The nil follows only when every row was written; with no rows it comes straight after the
    // column maps.
    return r == 0 ? out.pack_nil() : r;
}

}  // namespace

int write_table_response(ZCBuffer& out, const TableResponse& resp, size_t batch_rows) {
    const bool has_error = !resp.error.empty();
    const bool has_reqid = resp.reqid != 0;
    const bool has_name = !resp.table.empty();
    // A table flagged but with no columns counts as absent, so the response is the header alone.
    const bool has_table = resp.has_table && !resp.columns.empty();
    // Each flag adds 0 or 1 pairs: with an error and a reqid but no name or table, the map holds
    // 3.
    int r = out.pack_map(1 + has_error + has_reqid + has_name + has_table);
    if (r == 0) r = out.pack_string("Errno");
    if (r == 0) r = out.pack_int64(resp.error_number);
    if (r == 0 && has_error) r = out.pack_string("Error");
    if (r == 0 && has_error) r = out.pack_string(resp.error);
    if (r == 0 && has_reqid) r = out.pack_string("Reqid");
    if (r == 0 && has_reqid) r = out.pack_int64(resp.reqid);
    if (r == 0 && has_name) r = out.pack_string("Table");
    if (r == 0 && has_name) r = out.pack_string(resp.table);
    if (r != 0 || !has_table) return r;
    // Normalising a copy leaves the caller's response unchanged; any column that fails it ends the
    // call with -1.
    std::vector<TableColumn> columns = resp.columns;
    for (TableColumn& c : columns)
        if (!normalise_column(c)) return -1;
    // The layout is taken from the normalised columns, so the offsets in Columns and the rows
    // written agree.
    const RowLayout layout = layout_of(columns);
    r = out.pack_string("Columns");
    if (r == 0) r = write_columns(out, columns, layout);
    return r == 0 ? write_rows(out, resp, columns, layout, batch_rows) : r;
}

}  // namespace zcsim
