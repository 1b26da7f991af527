// The subcommand table: add a line here and a file for each new subcommand.
#include "zccli.h"

namespace zccli {

// Built once, on the first call. Each entry gives a name, a help line, the handler and a flag; the
// flag is false only for info, select and sql.
const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> table = {
        {"info", "server version, protocol level, time format and server time", info, false},
        {"get", "current values: get NAME...", get, true},
        {"put", "write a current value: put NAME VALUE [--time T] [--status S]", put, true},
        {"history", "history records: history NAME... [--from T] [--to T] [--mode M] [--interval S] [--csv]",
         history, true},
        {"trend", "history as a chart: trend NAME [--from T] [--to T] [--svg FILE] ...", trend, true},
        {"alarms", "current alarms, or past ones with --history: alarms [NAME...] [--where COND]", alarms, true},
        {"ack", "acknowledge alarms: ack NAME...", ack, true},
        {"force", "force a point's value until unforced: force NAME VALUE", force, true},
        {"unforce", "clear a point's force: unforce NAME", unforce, true},
        {"control", "send a control write: control NAME VALUE [--status S] [--feedback]", control, true},
        {"archive", "archived values by name: archive NAME... [--from T] [--to T] [--interval S] [--plot] [--csv]",
         archive, true},
        {"browse", "the schema as a tree: browse [DATABASE | DATABASE.NODE]", browse, true},
        {"object", "every field of one object: object NAME|ID", object, true},
        {"id", "ids of points, nodes or databases: id NAME...", id, true},
        {"select", "rows of a table: select TABLE [--where \"COL OP VALUE\"]... [--columns A,B] [--limit N] [--csv]",
         select, false},
        {"sql", "rows of a statement: sql \"Select * from Point where GN like 'UNIT1.%'\" [--csv]", sql, false},
        {"watch", "changes as they happen, until Ctrl-C: watch NAME...|DB|--all", watch, true},
    };
    return table;
}

// Exact, case-sensitive match in table order, so the first entry with a name wins. The pointer
// refers into the static table and stays valid for the program's life; an unknown name gives
// nullptr.
const Subcommand* find_subcommand(const std::string& name) {
    for (const Subcommand& s : subcommands())
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace zccli
