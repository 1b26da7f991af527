/*
 * Answers a table request by looking up a handler under its table and action, falling back to a
 * handler registered under an empty table name for that action. When nothing matches, the failure
 * code tells an unknown table apart from a known table that lacks the action. Every response,
 * served or failed, carries the request's reqid.
 */
#include <cstdio>
#include <cstdlib>

#include "sim/zc_sim_table.h"

namespace zcsim {

std::string value_text(const TableValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    // Doubles print with 16 significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20". Any
    // other alternative, such as monostate, gives an empty text.
    if (auto* d = std::get_if<double>(&v)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.16g", *d);
        return text;
    }
    return {};
}

std::string TableRequest::text(const std::string& key) const {
    auto it = options.find(key);
    if (it == options.end()) return {};
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    if (auto* i = std::get_if<int64_t>(&it->second)) return std::to_string(*i);
    return {};
}

uint32_t TableRequest::reqid() const {
    auto it = options.find("Reqid");
    if (it == options.end()) return 0;
    // Integer reqids are cut to 32 bits, so -1 becomes 4294967295. Text is parsed as decimal, and
    // text with no leading digits gives 0.
    if (auto* i = std::get_if<int64_t>(&it->second)) return static_cast<uint32_t>(*i);
    if (auto* s = std::get_if<std::string>(&it->second))
        return static_cast<uint32_t>(std::strtoll(s->c_str(), nullptr, 10));
    return 0;
}

TableResponse TableResponse::failure(int32_t code, std::string text) {
    TableResponse r;
    r.error_number = code;
    r.error = std::move(text);
    return r;
}

void TableRegistry::add(const std::string& table, const std::string& action, TableHandler handler) {
    handlers_[{table, action}] = std::move(handler);
}

bool TableRegistry::knows_table(const std::string& table) const {
    for (const auto& entry : handlers_)
        if (!table.empty() && entry.first.first == table) return true;
    return false;
}

TableResponse TableRegistry::dispatch(TableContext& ctx, const TableRequest& request) const {
    const std::string table = request.table();
    const std::string action = request.action();
    auto it = handlers_.find({table, action});
    if (it == handlers_.end()) it = handlers_.find({std::string(), action});
    TableResponse resp;
    if (it != handlers_.end()) resp = it->second(ctx, request, *this);
    else if (!knows_table(table)) resp = TableResponse::failure(kTableErrNotFound, "no such table: \"" + table + "\"");
    else resp = TableResponse::failure(kTableErrRequest, "action \"" + action + "\" not served on \"" + table + "\"");
    // This is set after the handler runs, so it overwrites any reqid the handler put in its
    // response.
    resp.reqid = request.reqid();
    return resp;
}

}  // namespace zcsim
