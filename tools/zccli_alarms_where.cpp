// zccli alarms --where "COND" [--history [--from T] [--to T]] [--csv]: the
// alarms the server picks by a condition text (clauses such as
// "PN like 'DRUM%' and AL = 1" joined by and / or), completed by the
// server with each point's name, description and unit.
#include <cstdio>

#include "zccli.h"
#include "zccli_format.h"
#include "zccli_status.h"
#include "zccli_table.h"
#include "zccli_time.h"

namespace zccli {

namespace {

Row entry_row(const ZCAlarmEntry& e, bool csv) {
    const int status = static_cast<unsigned short>(e.DS);
    const std::string name = e.GN[0] != '\0' ? e.GN : "#" + std::to_string(e.ID);
    const std::string what = alarm_text(status, 0x20 + e.RT);
    const std::string state = alarm_state_text(alarm_state(status));
    if (csv)
        return {name, std::to_string(e.ID), format_value(e.TM), format_value(e.TF), format_value(e.TA),
                format_status(status), format_value(e.AV), what, state, e.EU};
    auto optional_time = [](double t) { return t != 0 ? format_local(t) : std::string("-"); };
    return {format_local(e.TM), name, format_short(e.AV) + (e.EU[0] ? " " + std::string(e.EU) : ""), what, state,
            format_status(status), optional_time(e.TF), optional_time(e.TA)};
}

}  // namespace

int alarms_where(ZCClient* client, const std::string& condition, bool history, double from, double to, bool csv) {
    ZCAlarmList* list = nullptr;
    const int rc = history ? zc2_get_hist_alarm_filter(client, from, to, condition.c_str(), 0, 0, &list)
                           : zc2_get_real_alarm_filter(client, condition.c_str(), &list);
    if (rc != 0) {
        report_failure("reading alarms", rc);
        if (rc == ZC_ERR_NO_OBJECT)
            std::fprintf(stderr, "zccli: check the condition: NAME OP VALUE clauses joined by and / or\n");
        return kExitFailed;
    }
    std::vector<Row> rows;
    for (int64_t i = 0; i < list->count; ++i) rows.push_back(entry_row(list->entries[i], csv));
    zc2_free_alarm(list);
    if (csv)
        print_csv({"name", "id", "tm", "tf", "ta", "status", "value", "alarm", "state", "unit"}, rows);
    else if (rows.empty())
        std::printf("no %s alarms\n", history ? "recorded" : "current");
    else
        print_table({"TIME", "NAME", "VALUE", "ALARM", "STATE", "STATUS", "TF", "TA"}, rows);
    return kExitOk;
}

}  // namespace zccli
