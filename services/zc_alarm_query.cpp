/*
 * Fetches real-time and historical alarms as a ZCAlarmList. Each export turns its arguments into
 * condition text, which zc_parse_condition turns into filters. alarm_query nulls the output and
 * checks the client, and run_alarm_query sends a Select of nine columns on "Alarm" or "AAlarm",
 * copies each row into an entry and derives its state and description from DS. A second Select on
 * "Point" by the distinct alarm ids then fills each entry's GN, ED and EU texts. The list and its
 * entries array are allocated here and released with zc2_free_alarm.
 */
#include "services/zc_alarm_query.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "commands/zc_write_command.h"
#include "connection/zc_client.h"
#include "services/zc_alarm_text.h"
#include "services/zc_condition_parser.h"
#include "services/zc_table_exchange.h"

namespace {

constexpr const char* kAlarmColumns[9] = {"ID", "RT", "AL", "AC", "TF", "TA", "TM", "DS", "AV"};
// These values index both kAlarmColumns and the at[] array of column positions built in list_of,
// so the two must keep the same order.
enum AlarmColumn { kID, kRT, kAL, kAC, kTF, kTA, kTM, kDS, kAV };
constexpr const char* kPointColumns[4] = {"ID", "GN", "ED", "EU"};

// Lets a partly built list be released through zc2_free_alarm on any early return.
struct AlarmListFree {
    void operator()(ZCAlarmList* list) const { zc2_free_alarm(list); }
};
using AlarmListPtr = std::unique_ptr<ZCAlarmList, AlarmListFree>;

// What the query asks beyond the table: its filters, in order, and "Limit".
struct AlarmAsk {
    // Real-time queries keep "Alarm"; the history exports set "AAlarm".
    const char* table = "Alarm";
    std::vector<ZCCondition> filters;
    // Left empty, no "Limit" option is sent.
    std::string limit;
};

void print_response_error(service_t* response) {
    std::printf("response error=%d\n", zc2_get_errno(response));
    std::fflush(stdout);
}

// Returns null when the table request cannot be made or any column fails to be added.
ZCMessagePtr select_request(const char* table, const char* const* columns, int n) {
    ZCMessagePtr request = zc_new_table_request(table, "Select");
    ZCBaseObject* t = request ? zc2_get_table(request.get()) : nullptr;
    if (t == nullptr) return nullptr;
    for (int i = 0; i < n; ++i)
        if (zc2_add_column(t, columns[i], VALUE_NULL, 0, 0, nullptr, nullptr) != 0) return nullptr;
    return request;
}

// Copies at most cap - 1 bytes of `text` and terminates.
void copy_text(char* out, size_t cap, const char* text) {
    // A null text leaves out untouched. cap must be at least 1: with cap 8 and "ABCDEFGHIJ", 7
    // bytes "ABCDEFG" are copied, then the terminator.
    if (text == nullptr) return;
    const size_t n = strnlen(text, cap - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// --- names from the "Point" table ---

struct PointTexts {
    std::string gn, ed, eu;
};

std::map<int32_t, PointTexts> texts_of(ZCBaseObject* rows) {
    std::map<int32_t, PointTexts> out;
    int at[4];
    for (int i = 0; i < 4; ++i) at[i] = zc2_column_index(rows, kPointColumns[i]);
    // Without an "ID" column the map stays empty. A missing GN, ED or EU column gives empty texts,
    // and a repeated id keeps its last row.
    if (at[0] < 0) return out;
    auto text = [&](int i) -> std::string {
        const char* s = at[i] >= 0 ? zc2_column_string(rows, at[i]) : nullptr;
        return s ? s : "";
    };
    for (int64_t r = 0; r < zc2_row_count(rows); ++r) {
        zc2_set_rowid(rows, r);
        out[static_cast<int32_t>(zc2_column_int(rows, at[0]))] = {text(1), text(2), text(3)};
    }
    return out;
}

// Completes "GN", "ED" and "EU" of every entry; entries whose point was not
// found keep empty texts. 0 or the failing step's code.
int complete_names(ZCConnection* connection, ZCAlarmList& list) {
    // The set removes repeated ids and sorts the rest: entries with IDs 9, 5, 5 request points 5
    // and 9 once each.
    std::set<int32_t> distinct;
    for (int64_t i = 0; i < list.count; ++i) distinct.insert(list.entries[i].ID);
    if (distinct.empty()) return 0;
    const std::vector<int64_t> ids(distinct.begin(), distinct.end());
    ZCMessagePtr request = select_request("Point", kPointColumns, 4);
    if (!request) return ZC_ERR_NO_MEMORY;
    zc2_set_indices(request.get(), "", static_cast<int>(ids.size()), ids.data());
    ZCTableReply reply = zc_table_exchange(connection, *request, nullptr);
    if (reply.rc != 0) return reply.rc;
    if (reply.content_rc != 0) return reply.content_rc;
    ZCBaseObject* rows = reply.table();
    // With no table the error is only printed and 0 is returned, so the alarms are kept with empty
    // texts.
    if (rows == nullptr) {
        print_response_error(reply.response.get());
        return 0;
    }
    const std::map<int32_t, PointTexts> texts = texts_of(rows);
    for (int64_t i = 0; i < list.count; ++i) {
        ZCAlarmEntry& e = list.entries[i];
        auto it = texts.find(e.ID);
        // Entries without a matching point keep the empty texts they were value-initialised with
        // in list_of.
        if (it == texts.end()) continue;
        copy_text(e.GN, sizeof e.GN, it->second.gn.c_str());
        copy_text(e.ED, sizeof e.ED, it->second.ed.c_str());
        copy_text(e.EU, sizeof e.EU, it->second.eu.c_str());
    }
    return 0;
}

// --- the alarm rows ---

void fill_entry(ZCBaseObject* rows, const int* at, ZCAlarmEntry& e) {
    // Reads the row last selected with zc2_set_rowid; at holds the column positions in AlarmColumn
    // order.
    auto integer = [&](int c) { return static_cast<int32_t>(zc2_column_int(rows, at[c])); };
    auto real = [&](int c) { return zc2_column_double(rows, at[c]); };
    e.ID = integer(kID);
    e.RT = integer(kRT);
    e.AL = integer(kAL);
    e.AC = integer(kAC);
    e.TF = real(kTF);
    e.TA = real(kTA);
    e.TM = real(kTM);
    // DS is narrowed to 16 bits and read as unsigned for the state and description: a DS of -1 is
    // passed as 0xFFFF.
    e.DS = static_cast<int16_t>(zc2_column_int(rows, at[kDS]));
    e.AV = real(kAV);
    const auto ds = static_cast<uint16_t>(e.DS);
    e.state = zc_alarm_state(ds);
    copy_text(e.desc, sizeof e.desc, zc_alarm_description(e.RT, ds));
}

// The list of the rows; -10 when the reply lacks an alarm column (its rows
// would be read from the wrong places), -96 out of memory.
int list_of(ZCBaseObject* rows, AlarmListPtr& out) {
    int at[9];
    // Any missing column fails before anything is allocated.
    for (int c = 0; c < 9; ++c)
        if ((at[c] = zc2_column_index(rows, kAlarmColumns[c])) < 0) return ZC_ERR_NO_OBJECT;
    const int64_t n = rows ? zc2_row_count(rows) : 0;
    out.reset(new (std::nothrow) ZCAlarmList{});
    if (!out) return ZC_ERR_NO_MEMORY;
    if (n > 0) {
        // The parentheses zero every entry, so the text arrays start as empty strings.
        out->entries = new (std::nothrow) ZCAlarmEntry[static_cast<size_t>(n)]();
        // On failure out keeps an empty list with count 0, which its deleter frees.
        if (out->entries == nullptr) return ZC_ERR_NO_MEMORY;
    }
    // The count is set only once the entries exist, so zc2_free_alarm never sees a count without
    // its array.
    out->count = n;
    for (int64_t r = 0; r < n; ++r) {
        zc2_set_rowid(rows, r);
        fill_entry(rows, at, out->entries[r]);
    }
    return 0;
}

int run_alarm_query(ZCClient& client, const AlarmAsk& ask, ZCAlarmList** out) {
    // Both the alarm request and the name request go over the primary connection.
    ZCConnection* connection = client.primary.get();
    ZCMessagePtr request = select_request(ask.table, kAlarmColumns, 9);
    if (!request) return ZC_ERR_NO_MEMORY;
    zc_add_conditions(*request, ask.filters);
    if (!ask.limit.empty()) zc2_set_option(request.get(), "Limit", ask.limit.c_str());
    ZCTableReply reply = zc_table_exchange(connection, *request, nullptr);
    if (reply.rc != 0) return reply.rc;
    ZCBaseObject* rows = reply.table();
    AlarmListPtr list;
    // Without a table, a nonzero errno is returned. Otherwise an empty list is handed out, with
    // count 0 and null entries.
    if (rows == nullptr) {
        print_response_error(reply.response.get());
        const int errnum = zc2_get_errno(reply.response.get());
        // No table and no error: the query matched nothing.
        if (errnum != 0) return errnum;
        list.reset(new (std::nothrow) ZCAlarmList{});
        if (!list) return ZC_ERR_NO_MEMORY;
        *out = list.release();
        return 0;
    }
    if (reply.content_rc != 0) return reply.content_rc;
    int rc = list_of(rows, list);
    // If the name step fails, the whole list is dropped by AlarmListPtr and *out stays null.
    if (rc == 0) rc = complete_names(connection, *list);
    if (rc == 0) *out = list.release();
    return rc;
}

std::string time_text(double t) {
    char text[64];
    // "%f" gives six decimals: 12.25 becomes "12.250000".
    std::snprintf(text, sizeof text, "%f", t);
    return text;
}

// The "TM" range filters of the alarm history, then the condition's.
bool history_filters(double begin, double end, const char* condition, std::vector<ZCCondition>& out) {
    std::vector<ZCCondition> clauses;
    // The condition is parsed first, so a bad condition leaves out unchanged.
    if (!zc_parse_condition(condition, clauses)) return false;
    // The two TM clauses for begin and end come ahead of the parsed clauses.
    out = {{"TM", 4, time_text(begin), 0}, {"TM", 5, time_text(end), 0}};
    out.insert(out.end(), clauses.begin(), clauses.end());
    return true;
}

int alarm_query(ZCClient* client, AlarmAsk& ask, bool parsed, ZCAlarmList** list) {
    if (list == nullptr) return ZC_ERR_NO_OBJECT;
    *list = nullptr;
    if (!parsed) return ZC_ERR_NO_OBJECT;
    if (client == nullptr) return ZC_ERR_INVALID;
    return zc_guarded([&] { return run_alarm_query(*client, ask, list); });
}

int count_query(ZCClient& client, const std::vector<ZCCondition>& filters, int64_t* count) {
    // The count is read from column 0 of the last row. With no rows, *count stays at the 0 set by
    // the caller.
    static const char* const kCount[1] = {"count(*)"};
    ZCMessagePtr request = select_request("AAlarm", kCount, 1);
    if (!request) return ZC_ERR_NO_MEMORY;
    zc_add_conditions(*request, filters);
    ZCTableReply reply = zc_table_exchange(client.primary.get(), *request, nullptr);
    if (reply.rc != 0) return reply.rc;
    ZCBaseObject* rows = reply.table();
    const int64_t n = rows ? zc2_row_count(rows) : 0;
    if (n > 0) {
        zc2_set_rowid(rows, n - 1);
        *count = zc2_column_int(rows, 0);
    }
    return 0;
}

}  // namespace

// Clauses are joined with " and ": pattern "A%" with level 3 gives "PN like 'A%' and AL=3". A
// level outside 1..8 adds nothing, and a null pattern with an empty regexp gives "".
std::string zc_alarm_condition(const char* pattern, const std::string& regexp, unsigned level) {
    std::string text;
    auto clause = [&](const std::string& c) {
        if (!text.empty()) text += " and ";
        text += c;
    };
    if (pattern != nullptr) clause(std::string("PN like '") + pattern + "'");
    if (!regexp.empty()) clause("PN regexp '" + regexp + "'");
    if (level >= 1 && level <= 8) clause("AL=" + std::to_string(level));
    return text;
}

std::string zc_oem_pattern(int group, const char* tail) {
    static const char* const kGroups[10] = {nullptr,     "^[019]", "^[029]",  "^[038]",  "^[048]",
                                            "^[057]",    "^[067]", "^[0567]", "^[0348]", "^[0129]"};
    // Group 2 with tail "AB" gives "^[029]AB". Tail characters past the third are dropped, and a
    // tail without a valid group gets "^[0-9]".
    std::string pattern = group >= 1 && group <= 9 ? kGroups[group] : "";
    if (tail != nullptr) {
        if (pattern.empty()) pattern = "^[0-9]";
        pattern.append(tail, strnlen(tail, 3));
    }
    return pattern;
}

extern "C" {

ZC_API int zc2_get_real_alarm_filter(ZCClient* client, const char* condition, ZCAlarmList** list) {
    AlarmAsk ask;
    // A parse failure is passed on rather than returned here, so alarm_query still nulls *list
    // first.
    const bool parsed = zc_parse_condition(condition, ask.filters);
    return alarm_query(client, ask, parsed, list);
}

ZC_API int zc2_get_real_alarm(ZCClient* client, const char* pattern, unsigned int level,
                              ZCAlarmList** list) {
    const std::string text = zc_alarm_condition(pattern, "", level);
    return zc2_get_real_alarm_filter(client, text.c_str(), list);
}

ZC_API int zc2_get_real_alarm_oem(ZCClient* client, const char* pattern, const char* tail,
                                  int group, unsigned int level, ZCAlarmList** list) {
    const std::string text = zc_alarm_condition(pattern, zc_oem_pattern(group, tail), level);
    return zc2_get_real_alarm_filter(client, text.c_str(), list);
}

ZC_API int zc2_get_hist_alarm_filter(ZCClient* client, double begin, double end,
                                     const char* condition, int first, int second,
                                     ZCAlarmList** list) {
    AlarmAsk ask;
    ask.table = "AAlarm";
    const bool parsed = history_filters(begin, end, condition, ask.filters);
    // The Limit text puts second before first: first 10 and second 20 give "20,10". When both are
    // 0, no limit is sent.
    if (first != 0 || second != 0) ask.limit = std::to_string(second) + "," + std::to_string(first);
    return alarm_query(client, ask, parsed, list);
}

ZC_API int zc2_get_hist_alarm(ZCClient* client, double begin, double end, const char* pattern,
                              unsigned int level, ZCAlarmList** list) {
    const std::string text = zc_alarm_condition(pattern, "", level);
    return zc2_get_hist_alarm_filter(client, begin, end, text.c_str(), 0, 0, list);
}

ZC_API int zc2_get_hist_alarm_count(ZCClient* client, double begin, double end,
                                    const char* condition, int64_t* count) {
    if (count == nullptr) return ZC_ERR_NO_OBJECT;
    *count = 0;
    std::vector<ZCCondition> filters;
    if (!history_filters(begin, end, condition, filters)) return ZC_ERR_NO_OBJECT;
    if (client == nullptr) return ZC_ERR_INVALID;
    return zc_guarded([&] { return count_query(*client, filters, count); });
}

ZC_API void zc2_free_alarm(ZCAlarmList* list) {
    if (list == nullptr) return;
    // The entries array goes first, since only the list points to it.
    delete[] list->entries;
    delete list;
}

}  // extern "C"
