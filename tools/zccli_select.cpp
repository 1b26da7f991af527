// zccli select TABLE [--where "COL OP VALUE"]... [--columns A,B] [--limit N]
// [--csv]: a "Select" request on any table, the rows printed.
#include <cstdio>

#include "zccli.h"
#include "zccli_args.h"
#include "zccli_exchange.h"
#include "zccli_where.h"

namespace zccli {
namespace {

// Always returns at least one piece: "" gives {""} and "a,,b" gives {"a", "", "b"}. The caller
// rejects empty pieces.
std::vector<std::string> split_commas(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t comma = s.find(',', at);
        out.push_back(s.substr(at, comma - at));
        if (comma == std::string::npos) return out;
        at = comma + 1;
    }
}

// The request: a table of the wanted columns ("*" for all), the filters
// joined as given, and "Limit" for the first N rows.
service_t* make_request(const std::string& table_name, const std::vector<std::string>& columns,
                        const std::vector<Where>& wheres, int limit) {
    service_t* request = zc2_new_request();
    ZCBaseObject* table = zc2_new_table(table_name.c_str());
    // If either allocation failed, both are released and null is returned, and the caller reports
    // that memory ran out.
    if (!request || !table) {
        zc2_free_table(table);
        zc2_free_request(request);
        return nullptr;
    }
    // Each column is added with zero or null extra attributes. "*" is passed as one column.
    for (const std::string& c : columns) zc2_add_column(table, c.c_str(), 0, 0, 0, nullptr, nullptr);
    zc2_set_table(request, table);
    zc2_set_option(request, "Reqid", "1");
    zc2_set_option(request, "Action", "Select");
    for (size_t i = 0; i < wheres.size(); ++i)
        zc2_add_filter(request, wheres[i].column.c_str(), wheres[i].op, wheres[i].value.c_str(),
                       i == 0 ? 0 : wheres[i].relation);
    // For example, --limit 20 sends "0,20". With no positive limit, no Limit option is set.
    if (limit > 0) zc2_set_option(request, "Limit", ("0," + std::to_string(limit)).c_str());
    return request;
}

}  // namespace

int select(ZCClient* client, const Options&, const std::vector<std::string>& in) {
    Args args;
    std::string error;
    std::vector<Where> wheres;
    int limit = 0;
    // The range 1 to 1 << 30 means a limit of 0 cannot be given explicitly.
    bool ok = parse_args(in, {"--where", "--columns", "--limit"}, {"--csv"}, args, error) &&
              int_option(args, "--limit", 1, 1 << 30, limit, error);
    if (ok && args.positional.size() != 1) {
        error = "select needs one table name";
        ok = false;
    }
    // Each --where is parsed in order. The first failure stops the loop and keeps its message.
    if (ok && args.every.count("--where")) {
        for (const std::string& text : args.every.at("--where")) {
            Where w;
            if (!(ok = parse_where(text, w, error))) break;
            wheres.push_back(w);
        }
    }
    std::vector<std::string> columns = split_commas(args.value("--columns", "*"));
    // Checking ok first keeps an earlier error message from being overwritten.
    for (const std::string& c : columns)
        if (ok && c.empty()) {
            error = "--columns: an empty column name";
            ok = false;
        }
    if (!ok) {
        std::fprintf(stderr,
                     "zccli: %s\nusage: zccli select TABLE [--where \"COL OP VALUE\"]... [--columns A,B] "
                     "[--limit N] [--csv]\n",
                     error.c_str());
        return kExitUsage;
    }
    service_t* request = make_request(args.positional[0], columns, wheres, limit);
    if (!request) {
        report_failure("select", ZC_ERR_NO_MEMORY);
        return kExitFailed;
    }
    // The --csv switch chooses the output form. The exchange's code is returned after the request
    // has been freed.
    int code = exchange_and_print(client, request, args.switches.count("--csv") > 0, "select");
    zc2_free_request(request);
    return code;
}

}  // namespace zccli
