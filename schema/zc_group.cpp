/*
 * Appends a point name, upper-casing only the ASCII letters a to z.
 */
#include "schema/zc_group.h"

void ZCGroup::add(std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    names.push_back(std::move(upper));
}
