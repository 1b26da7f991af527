// Names as groups carry them, and the split of a name list by database.
#include <map>

#include "zccli_session.h"

namespace zccli {

// If zc2_new_group fails, the null group is returned with no names added. An empty list gives an
// empty group.
Group make_group(const std::vector<std::string>& names) {
    Group g(zc2_new_group());
    if (g)
        for (const std::string& n : names) zc2_add_group_point(g.get(), n.c_str());
    return g;
}

// Only ASCII a-z is changed, with no dependence on the locale.
std::string upper(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

std::vector<std::vector<size_t>> by_database(const std::vector<std::string>& names) {
    std::vector<std::vector<size_t>> groups;
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < names.size(); ++i) {
        // Takes the text before the first dot, or the whole name when there is none, upper-cased.
        // For example, {"A.X", "b.y", "a.z"} gives groups {0, 2} and {1}.
        std::string db = upper(names[i].substr(0, names[i].find('.')));
        // emplace keeps the first index for a database already seen. Only a new database adds a
        // group.
        auto [it, fresh] = index.emplace(db, groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(i);
    }
    return groups;
}

std::vector<std::string> pick(const std::vector<std::string>& names, const std::vector<size_t>& positions) {
    std::vector<std::string> out;
    for (size_t p : positions) out.push_back(names[p]);
    return out;
}

}  // namespace zccli
