/*
 * Runs one table-protocol request and response on the client's stream and prints the rows that
 * come back. send writes the request, then its table only if it has rows, then flushes.
 * exchange_and_print reads the response, drains the row batches with read_rows, and then takes one
 * of four outcomes: a transport failure, a gateway notice, a server error when no table came back,
 * or the rows printed through print_rows. The response is freed at the end; the request is left to
 * the caller.
 */
#include "zccli_exchange.h"

#include <cstdio>

#include "zccli.h"
#include "zccli_table.h"
#include "zccli_time.h"

namespace zccli {
namespace {

constexpr int kDatetime = 8;  // the table protocol's datetime type

int send(ZCBuffer* buffer, service_t* request) {
    int rc = zc2_write_request(buffer, request);
    ZCBaseObject* table = zc2_get_table(request);
    // A request table with no rows is not written, but the stream is still flushed whenever the
    // request itself was written.
    if (rc == 0 && table && zc2_row_count(table) > 0) rc = zc2_write_content(buffer, table);
    return rc == 0 ? zc2_flush_content(buffer) : rc;
}

// Reads the response's row batches to the end marker.
int read_rows(ZCBuffer* buffer, ZCBaseObject* table) {
    int end = 0;
    // The loop stops at the end marker or at the first non-zero code, which is returned at once
    // and leaves the rest of the batches unread.
    while (!end) {
        int rc = zc2_next_content(buffer, table, 0, &end);
        if (rc != 0) return rc;
    }
    return 0;
}

// Times as local time in the aligned table, as seconds in CSV; absent
// values are empty.
void print_rows(ZCBaseObject* table, bool csv) {
    const int columns = zc2_column_count(table);
    Row header;
    for (int c = 0; c < columns; ++c) header.push_back(zc2_column_name(table, c));
    std::vector<Row> rows;
    // Rows are visited by moving the row id up from 0 until zc2_set_rowid refuses.
    for (int64_t r = 0; zc2_set_rowid(table, r) == 0; ++r) {
        Row row;
        for (int c = 0; c < columns; ++c) {
            // A null cell is empty in both formats. Only the aligned table turns datetime columns
            // into local time; CSV keeps the column's own string.
            if (zc2_column_null(table, c)) {
                row.push_back("");
            } else if (!csv && zc2_value_type(table, c) == kDatetime) {
                row.push_back(format_local(zc2_column_double(table, c)));
            } else {
                const char* text = zc2_column_string(table, c);
                row.push_back(text ? text : "");
            }
        }
        rows.push_back(std::move(row));
    }
    if (csv) print_csv(header, rows);
    else print_table(header, rows);
}

}  // namespace

int exchange_and_print(ZCClient* client, service_t* request, bool csv, const char* what) {
    ZCBuffer* buffer = zc2_get_stream(client);
    if (!buffer) {
        report_failure(what, ZC_ERR_NOT_CONNECTED);
        return kExitFailed;
    }
    service_t* response = nullptr;
    int rc = send(buffer, request);
    if (rc == 0) rc = zc2_get_response(buffer, &response);
    // If the response could not be read, it stays null and there is no table to read.
    ZCBaseObject* table = response ? zc2_get_table(response) : nullptr;
    if (rc == 0 && table) rc = read_rows(buffer, table);
    int exit_code = kExitOk;
    // A transport failure comes first. Next is the gateway case, which has no rows. The server's
    // Errno counts only when no table came back, so a response that has both a table and an error
    // still prints its rows.
    if (rc != 0) {
        report_failure(what, rc);
        exit_code = kExitFailed;
    } else if (zc2_has_wall(response)) {
        std::printf("sent through the gateway, which returns no rows\n");
    } else if (!table && zc2_get_errno(response) != 0) {
        std::fprintf(stderr, "zccli: %s failed: error %d (%s)\n", what, zc2_get_errno(response),
                     zc2_get_error(response));
        exit_code = kExitFailed;
    } else if (table) {
        print_rows(table, csv);
    }
    zc2_free_response(response);
    return exit_code;
}

}  // namespace zccli
