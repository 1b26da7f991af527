// zccli ack NAME...: acknowledges the alarms of points, one request per
// database.
#include <cstdio>

#include "zccli.h"
#include "zccli_session.h"

namespace zccli {

// Every word is checked before any request is sent, so a usage error never acknowledges anything.
// A lone "--" or a word such as "-5" passes the check and is taken as a name.
int ack(ZCClient* client, const Options&, const std::vector<std::string>& in) {
    if (in.empty()) {
        std::fprintf(stderr, "zccli: ack needs at least one point name\nusage: zccli ack NAME...\n");
        return kExitUsage;
    }
    for (const std::string& n : in) {
        if (n.size() > 2 && n.compare(0, 2, "--") == 0) {
            std::fprintf(stderr, "zccli: unknown option %s\nusage: zccli ack NAME...\n", n.c_str());
            return kExitUsage;
        }
    }
    // Slots follow the order of `in`, not the database order of the requests, so the report lists
    // names as they were given.
    std::vector<int> results(in.size(), 0);
    for (const std::vector<size_t>& positions : by_database(in)) {
        std::vector<int> part(positions.size(), 0);
        Group group = make_group(pick(in, positions));
        int rc = group ? zc2_alarm_ack_byname(client, group.get(), part.data()) : ZC_ERR_NO_MEMORY;
        // If the call fails, or the group cannot be made, its code is stamped on every name of
        // that database. Otherwise each name gets its own code from `part`. Example: rc 0 with
        // part {0, 5} gives 0 and 5.
        for (size_t k = 0; k < positions.size(); ++k) results[positions[k]] = rc != 0 ? rc : part[k];
    }
    int failed = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (results[i] == 0) {
            std::printf("%s: acknowledged\n", upper(in[i]).c_str());
            continue;
        }
        std::printf("%s: error %d (%s)\n", upper(in[i]).c_str(), results[i], explain(results[i]));
        ++failed;
    }
    // A single failed name makes the exit code fail, even when the others were acknowledged.
    return failed ? kExitFailed : kExitOk;
}

}  // namespace zccli
