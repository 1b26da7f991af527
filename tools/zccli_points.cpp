// Point types, units and full names from the schema, through the object
// calls of zcapi4.h.
#include <algorithm>
#include <set>

#include "zccli_format.h"
#include "zccli_session.h"

namespace zccli {

namespace {

// Kinds 32 to 36 are the five point types, and the type number is the kind minus 32. For example,
// kind 33 is type 1, DX.
constexpr int kPointKind = 32;
constexpr int kPointTypes = 5;

std::string text_field(ZCObject* object, const char* code) {
    char buffer[512];
    // A failed read gives "", so a missing field and an empty one look alike.
    if (zc2_object_get_string(object, code, buffer, sizeof buffer) != 0) return "";
    return buffer;
}

// Objects of ids on one server; null entries where refused.
std::vector<ZCObject*> objects_of(ZCClient* client, const std::vector<int>& ids) {
    std::vector<ZCObject*> objects(ids.size(), nullptr);
    std::vector<int> errors(ids.size(), 0);
    // One failing call blanks every entry, so the whole batch counts as refused.
    if (zc2_get_object_byid(client, static_cast<int>(ids.size()), ids.data(), objects.data(), errors.data()) != 0)
        std::fill(objects.begin(), objects.end(), nullptr);
    return objects;
}

struct Entry {
    std::string name;  // "PN"
    int parent = -1;   // "ND"
    int kind = -1;
};

// Names, parents and kinds of ids, asked one database at a time since a
// request goes to the server of its first id.
void read_entries(ZCClient* client, const std::vector<int>& ids, std::map<int, Entry>& out) {
    std::map<int, std::vector<int>> by_database;
    // The top 11 bits of an id select its database, the same bits that names_of masks. For
    // example, 0x00600005 >> 21 gives 3.
    for (int id : ids) by_database[static_cast<int>(static_cast<unsigned>(id) >> 21)].push_back(id);
    for (auto& [db, list] : by_database) {
        std::vector<ZCObject*> objects = objects_of(client, list);
        for (size_t i = 0; i < list.size(); ++i) {
            // Refused ids get no entry in out.
            if (!objects[i]) continue;
            out[list[i]] = {text_field(objects[i], "PN"), zc2_object_get_int(objects[i], "ND"),
                            zc2_get_object_type(objects[i])};
            // Each object is freed once its name, parent and kind have been copied.
            zc2_free_object(objects[i]);
        }
    }
}

std::map<int, std::string> database_names(ZCClient* client) {
    std::map<int, std::string> out;
    int count = 0;
    ZCObject** databases = nullptr;
    // On failure the map stays empty, so names_of names no point.
    if (zc2_get_database(client, &count, &databases) != 0) return out;
    for (int i = 0; i < count; ++i)
        if (databases[i]) out[zc2_object_get_int(databases[i], "ID")] = text_field(databases[i], "PN");
    zc2_free_list(count, databases);
    return out;
}

}  // namespace

namespace {

std::vector<PointInfo> point_info_one_database(ZCClient* client, const std::vector<std::string>& names) {
    std::vector<PointInfo> out(names.size());
    Group group = make_group(names);
    std::vector<ZCObject*> objects(names.size(), nullptr);
    std::vector<int> errors(names.size(), 0);
    // If there is no group or the call fails, every entry stays unknown (type -1).
    if (!group || zc2_get_object_byname(client, group.get(), objects.data(), errors.data()) != 0) return out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!objects[i]) continue;
        int kind = zc2_get_object_type(objects[i]);
        // Objects that are not points, such as a node's name, keep type -1 but are still freed
        // below.
        if (kind >= kPointKind && kind < kPointKind + kPointTypes) {
            out[i].type = kind - kPointKind;
            out[i].unit = text_field(objects[i], "EU");
            out[i].set_text = text_field(objects[i], "ST");
            out[i].reset_text = text_field(objects[i], "RS");
            // A limit is added only when its text is non-empty, so limits holds zero, one or two
            // values, with LL before HL.
            for (const char* code : {"LL", "HL"})
                if (!text_field(objects[i], code).empty()) out[i].limits.push_back(zc2_object_get_double(objects[i], code));
        }
        zc2_free_object(objects[i]);
    }
    return out;
}

}  // namespace

std::vector<PointInfo> point_info(ZCClient* client, const Options& options, const std::vector<std::string>& names) {
    std::vector<PointInfo> out(names.size());
    if (!has_schema(options)) return out;
    // One request goes out per database, and each result is stored back at its original position.
    // For {"A.X", "B.Y", "A.Z"}, the A part's second entry lands in out[2].
    for (const std::vector<size_t>& group : by_database(names)) {
        std::vector<PointInfo> part = point_info_one_database(client, pick(names, group));
        for (size_t k = 0; k < group.size(); ++k) out[group[k]] = part[k];
    }
    return out;
}

std::map<int, NamedPoint> names_of(ZCClient* client, const Options& options, const std::vector<int>& ids) {
    if (!has_schema(options)) return {};
    // Sorting and removing duplicates means each id is asked only once.
    std::vector<int> unique(ids);
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    std::map<int, Entry> points, nodes;
    read_entries(client, unique, points);
    std::set<int> node_ids;
    // The parents are collected in a set so that each node is read only once. Its entry then gives
    // the node's name and its own parent.
    for (auto& [id, e] : points) node_ids.insert(e.parent);
    read_entries(client, std::vector<int>(node_ids.begin(), node_ids.end()), nodes);
    std::map<int, std::string> databases = database_names(client);
    std::map<int, NamedPoint> out;
    for (auto& [id, e] : points) {
        // Keeps the top 11 bits, which equal the database object's ID. For example, 0x00600005
        // gives 0x00600000.
        int db = static_cast<int>(static_cast<unsigned>(id) & 0xFFE00000u);
        if (!databases.count(db)) continue;
        std::string prefix = databases[db] + ".";
        // A point directly under its database is named "DB.NAME". One under a node whose parent is
        // the database is named "DB.NODE.NAME".
        if (e.parent != db) {
            // Deeper trees are not named rather than named wrongly.
            if (!nodes.count(e.parent) || nodes[e.parent].parent != db) continue;
            prefix += nodes[e.parent].name + ".";
        }
        // Ids of objects that are not points get type -1.
        int type = e.kind >= kPointKind && e.kind < kPointKind + kPointTypes ? e.kind - kPointKind : -1;
        out[id] = {prefix + e.name, type};
    }
    return out;
}

std::string value_text(double value, const PointInfo& info) {
    std::string text = format_short(value);
    // Digital (type 1): a nonzero value shows set_text and zero shows reset_text, for example "1
    // (RUN)", with no unit. Other types append the unit.
    if (info.type == 1) {
        const std::string& word = value != 0 ? info.set_text : info.reset_text;
        return word.empty() ? text : text + " (" + word + ")";
    }
    return info.unit.empty() ? text : text + " " + info.unit;
}

}  // namespace zccli
