// zccli sql "Select ..." [--csv]: an "ExecSQL" request, the rows printed.
#include <cstdio>

#include "zccli.h"
#include "zccli_args.h"
#include "zccli_exchange.h"

namespace zccli {

int sql(ZCClient* client, const Options&, const std::vector<std::string>& in) {
    Args args;
    std::string error;
    if (!parse_args(in, {}, {"--csv"}, args, error) || args.positional.size() != 1) {
        std::fprintf(stderr, "zccli: %s\nusage: zccli sql \"STATEMENT\" [--csv]\n",
                     error.empty() ? "sql needs one statement (quote it)" : error.c_str());
        return kExitUsage;
    }
    service_t* request = zc2_new_request();
    if (!request) {
        report_failure("sql", ZC_ERR_NO_MEMORY);
        return kExitFailed;
    }
    zc2_set_option(request, "Reqid", "1");
    zc2_set_option(request, "Action", "ExecSQL");
    zc2_set_option(request, "SQL", args.positional[0].c_str());
    int code = exchange_and_print(client, request, args.switches.count("--csv") > 0, "sql");
    zc2_free_request(request);
    return code;
}

}  // namespace zccli
