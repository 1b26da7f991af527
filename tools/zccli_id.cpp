// zccli id NAME...: the id of each named point, with the database number
// and the point's number inside its database.
//
// One request goes to the server of its first name, so the names are asked
// database by database (by their first component), each group to its own
// server; the lines keep the order of the arguments.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "zccli.h"

namespace zccli {

namespace {

std::string database_of(const std::string& name) {
    std::string db = name.substr(0, name.find('.'));
    for (char& c : db)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return db;
}

// The ids of the names at `positions` into `ids`. 0 or the call's code.
int ask(ZCClient* client, const std::vector<std::string>& names, const std::vector<size_t>& positions,
        std::vector<int>& ids) {
    ZCGroup* group = zc2_new_group();
    if (group == nullptr) return ZC_ERR_NO_MEMORY;
    for (size_t p : positions) zc2_add_group_point(group, names[p].c_str());
    std::vector<int> got(positions.size(), -1);
    int rc = zc2_get_id_byname(client, group, got.data());
    zc2_free_group(group);
    for (size_t i = 0; i < positions.size() && rc == 0; ++i) ids[positions[i]] = got[i];
    return rc;
}

}  // namespace

int id(ZCClient* client, const Options&, const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: zccli id NAME...\n");
        return kExitUsage;
    }
    std::map<std::string, std::vector<size_t>> by_database;
    for (size_t i = 0; i < args.size(); ++i) by_database[database_of(args[i])].push_back(i);
    std::vector<int> ids(args.size(), -1);
    std::vector<int> codes(args.size(), 0);
    for (const auto& [db, positions] : by_database) {
        int rc = ask(client, args, positions, ids);
        for (size_t p : positions) codes[p] = rc;
    }
    size_t width = 0;
    for (const std::string& name : args) width = std::max(width, name.size());
    int missing = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const auto bits = static_cast<uint32_t>(ids[i]);
        const int w = static_cast<int>(width);
        if (codes[i] != 0)
            std::printf("%-*s  not read: %d (%s)\n", w, args[i].c_str(), codes[i], explain(codes[i]));
        else if (ids[i] < 0)
            std::printf("%-*s  not found\n", w, args[i].c_str());
        else
            std::printf("%-*s  %d (0x%08X: database %u, number %u)\n", w, args[i].c_str(), ids[i],
                        bits, bits >> 21, bits & 0x1FFFFF);
        missing += codes[i] != 0 || ids[i] < 0 ? 1 : 0;
    }
    return missing == 0 ? kExitOk : kExitFailed;
}

}  // namespace zccli
