// zccli object NAME|ID: one object with every field, its code and value.
// A number (decimal or 0x...) is an id; a name of one component is a
// database, of two a node, of three a point.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zccli.h"
#include "zccli_objects.h"

namespace zccli {

namespace {

bool parse_id(const std::string& text, int& id) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) return false;
    id = static_cast<int>(static_cast<uint32_t>(v));
    return true;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// What was fetched: a list that holds the object, or the object alone.
struct Found {
    ObjectList list;
    Object single;
    ZCObject* object = nullptr;
};

// 0 with found.object set, -10 when the list has no such name, or the
// listing call's code.
int from_list(int rc, Found& found, const std::string& name) {
    if (rc != 0) return rc;
    for (int i = 0; i < found.list.size(); ++i)
        if (field_text(found.list[i], "PN") == name) found.object = found.list[i];
    return found.object ? 0 : ZC_ERR_NO_OBJECT;
}

int fetch_single(int rc, int error, Found& found) {
    if (rc != 0) return rc;
    if (!found.single) return error != 0 ? error : ZC_ERR_NO_OBJECT;
    found.object = found.single.get();
    return 0;
}

int find_by_name(ZCClient* client, const std::string& name, Found& found) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return from_list(zc2_get_database(client, found.list.count_out(), found.list.objects_out()),
                         found, upper(name));
    if (name.find('.', dot + 1) == std::string::npos)
        return from_list(zc2_get_child(client, name.substr(0, dot).c_str(), found.list.count_out(),
                                       found.list.objects_out()),
                         found, upper(name.substr(dot + 1)));
    ZCGroup* group = zc2_new_group();
    if (group == nullptr) return ZC_ERR_NO_MEMORY;
    zc2_add_group_point(group, name.c_str());
    ZCObject* object = nullptr;
    int error = 0;
    int rc = zc2_get_object_byname(client, group, &object, &error);
    zc2_free_group(group);
    found.single.reset(object);
    return fetch_single(rc, error, found);
}

int find_by_id(ZCClient* client, int id, Found& found) {
    ZCObject* object = nullptr;
    int error = 0;
    int rc = zc2_get_object_byid(client, 1, &id, &object, &error);
    found.single.reset(object);
    return fetch_single(rc, error, found);
}

void print_object(ZCObject* object, const std::string& asked) {
    const int kind = zc2_get_object_type(object);
    std::printf("%s: %s, id 0x%08X\n", asked.c_str(), kind_name(kind).c_str(),
                static_cast<unsigned>(zc2_object_get_int(object, "ID")));
    std::printf("  %-4s %s\n", "CODE", "VALUE");
    // ID-valued fields read as a number within their database; the whole
    // id follows in hexadecimal.
    for (const std::string& code : field_codes(object)) {
        std::string text = field_text(object, code.c_str());
        if (code == "ID" || code == "ND" || code == "CD") {
            char raw[16];
            std::snprintf(raw, sizeof raw, " (0x%08X)",
                          static_cast<unsigned>(zc2_object_get_int(object, code.c_str())));
            text += raw;
        }
        std::printf("  %-4s %s\n", code.c_str(), text.c_str());
    }
}

}  // namespace

int object(ZCClient* client, const Options&, const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: zccli object NAME|ID\n");
        return kExitUsage;
    }
    Found found;
    int id = 0;
    int rc = parse_id(args[0], id) ? find_by_id(client, id, found)
                                   : find_by_name(client, args[0], found);
    if (rc != 0) {
        report_failure(("reading " + args[0]).c_str(), rc);
        return kExitFailed;
    }
    print_object(found.object, args[0]);
    return kExitOk;
}

}  // namespace zccli
