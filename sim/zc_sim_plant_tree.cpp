// The cluster and the tree of a plant: servers, databases, nodes and points,
// with numbers checked or given per database and fields checked by class.
#include <set>

#include "sim/zc_sim_plant_json.h"

namespace zcsim::plantjson {
namespace {

// Keys of the JSON objects that stand for a field (or two) of the class.
struct Shorthand {
    // The JSON key that fill_fields looks for in a database, node or point object. Only keys that
    // only_keys admits can appear: servers admit none of them, databases and nodes admit only
    // "description", and points admit all of them.
    const char* key;
    // With codes[1] null, the key's plain value sets codes[0]. With both codes set, the key must
    // hold a two-element array [low, high], whose items go to codes[0] and codes[1] in that order.
    const char* codes[2];
};

// fill_fields reads these in table order, after the class defaults and before the "fields" object.
// So a "fields" entry for the same code overwrites the value a shorthand gave.
const Shorthand kShorthands[] = {
    {"description", {"ED", nullptr}}, {"unit", {"EU", nullptr}},     {"range", {"BV", "TV"}},
    {"limits", {"LL", "HL"}},         {"deadband", {"DB", nullptr}}, {"alias", {"AN", nullptr}},
    {"archived", {"AR", nullptr}},
};

// set_field rejects these four codes in every JSON input, shorthand or "fields". The reader sets
// an object's id, name and parent itself.
bool is_identity(const std::string& code) {
    return code == "ID" || code == "PN" || code == "ND" || code == "RT";
}

// Fills plant_.servers and plant_.objects in one pass. servers() must run before databases(),
// because database() looks up its server id in plant_.servers. Objects are appended parent-first:
// a database, then each of its nodes, each node directly followed by its points.
class TreeReader {
public:
    // scheme_ refers to plant.scheme, so the scheme must already be parsed into the plant before a
    // reader is built. parse_plant keeps that order.
    TreeReader(Plant& plant) : plant_(plant), scheme_(plant.scheme) {}
    void servers(const json& v);
    void databases(const json& v);

private:
    void database(const json& v, const std::string& where);
    void node(const json& v, const ObjectRec& db, const std::string& where);
    void point(const json& v, const ObjectRec& db, const ObjectRec& node, const std::string& where);
    const ClassDef& class_of(uint8_t kind, const std::string& where) const;
    int32_t number_in(const ObjectRec& db, const json& v, const std::string& where);
    void fill_fields(ObjectRec& obj, const ClassDef& c, const json& v, const std::string& where);
    void set_field(ObjectRec& obj, const ClassDef& c, const std::string& code, const json& value,
                   const std::string& where);
    void check_span(const ObjectRec& obj, const char* lo, const char* hi, const std::string& where);

    Plant& plant_;
    const Scheme& scheme_;
    // database() creates the empty entry, which marks the number as used for duplicate checks.
    // number_in then fills it, and nodes and points of one database share a single set of numbers.
    std::map<int, std::set<int32_t>> used_;  // database number -> object numbers
};

// Looks up the class by kind and fails if there is none. A request for the database class falls
// back to the root class when the scheme lacks one; no other kind has a fallback.
const ClassDef& TreeReader::class_of(uint8_t kind, const std::string& where) const {
    const ClassDef* c = scheme_.by_kind(kind);
    // Without a database class, databases are laid out by the root class.
    if (!c && kind == kKindDatabase) c = scheme_.by_kind(kKindRoot);
    if (!c) fail(where, "the scheme has no class of kind " + std::to_string(kind));
    return *c;
}

void TreeReader::servers(const json& v) {
    array_at(v, "servers");
    // Databases may be an empty array, but the server list may not.
    if (v.empty()) fail("servers", "a plant has at least one server");
    const ClassDef& c = class_of(kKindServer, "servers");
    std::set<int> ids;
    for (size_t i = 0; i < v.size(); ++i) {
        std::string at = "servers[" + std::to_string(i) + "]";
        only_keys(v[i], {"id", "name", "host", "port", "version", "fields"}, at);
        ServerDef s;
        // Ids run 0..0x7FFF and must be unique. For example, two entries both with "id": 3 fail at
        // the second one.
        s.id = static_cast<int>(integer(member(v[i], "id", at), 0, 0x7FFF, at + ".id"));
        if (!ids.insert(s.id).second) fail(at, "server id " + std::to_string(s.id) + " used twice");
        // The name's width limit is taken from the server class's "PN" field.
        s.name = object_name(member(v[i], "name", at), static_cast<size_t>(c.find("PN")->width), at + ".name");
        s.host = text(member(v[i], "host", at), at + ".host");
        const FieldDef* ip = c.find("IP");
        // The host must be non-empty. Its width is checked only when the server class defines
        // "IP"; otherwise any length passes.
        if (s.host.empty() || (ip && s.host.size() > static_cast<size_t>(ip->width)))
            fail(at + ".host", "empty or wider than the server class's \"IP\"");
        s.port = static_cast<int32_t>(integer(member(v[i], "port", at), 1, 65535, at + ".port"));
        // When "version" is absent, the ServerDef keeps its default version.
        if (const json* ver = optional_member(v[i], "version"))
            s.version = static_cast<uint32_t>(integer(*ver, 1, 0xFFFFFFFFLL, at + ".version"));
        // fill_fields works on an ObjectRec, so a scratch record collects the class defaults and
        // any given fields, and only its field map is kept.
        ObjectRec tmp;
        fill_fields(tmp, c, v[i], at);
        s.fields = std::move(tmp.fields);
        plant_.servers.push_back(std::move(s));
    }
}

void TreeReader::databases(const json& v) {
    array_at(v, "databases");
    for (size_t i = 0; i < v.size(); ++i) database(v[i], "databases[" + std::to_string(i) + "]");
}

void TreeReader::database(const json& v, const std::string& where) {
    // "nodes" is the only child list; points are nested inside nodes.
    only_keys(v, {"name", "number", "server", "description", "fields", "nodes"}, where);
    const ClassDef& c = class_of(kKindDatabase, where);
    ObjectRec db;
    db.kind = kKindDatabase;
    db.name = object_name(member(v, "name", where), static_cast<size_t>(c.find("PN")->width), where + ".name");
    // Database numbers run 1..2047 and are unique across the whole plant, whichever server holds
    // them.
    int number = static_cast<int>(integer(member(v, "number", where), 1, 2047, where + ".number"));
    if (used_.count(number)) fail(where, "database number " + std::to_string(number) + " used twice");
    used_[number];
    db.id = database_id(number);
    db.server = static_cast<int>(integer(member(v, "server", where), 0, 0x7FFF, where + ".server"));
    bool known = false;
    for (const ServerDef& s : plant_.servers) known |= s.id == db.server;
    if (!known) fail(where, "no server with id " + std::to_string(db.server));
    // Database names are unique across all servers, not just within one server.
    for (const ObjectRec& o : plant_.objects)
        if (o.kind == kKindDatabase && o.name == db.name) fail(where, "database \"" + db.name + "\" twice");
    fill_fields(db, c, v, where);
    sync_identity(db);
    // The database is stored before its nodes are read. node() receives the local copy, and reads
    // only its id and name.
    plant_.objects.push_back(db);
    if (const json* nodes = optional_member(v, "nodes")) {
        array_at(*nodes, where + ".nodes");
        for (size_t i = 0; i < nodes->size(); ++i) node((*nodes)[i], db, where + ".nodes[" + std::to_string(i) + "]");
    }
}

// Object numbers within a database: given ones must be free; missing ones
// are the next after the highest so far.
int32_t TreeReader::number_in(const ObjectRec& db, const json& v, const std::string& where) {
    // Example: with used = {1, 2, 5}, an object without "number" gets 6. A given 3 is accepted,
    // and a given 5 fails as taken. The id returned is the database id OR-ed with n.
    std::set<int32_t>& used = used_[database_number(db.id)];
    int32_t n = 0;
    if (const json* given = optional_member(v, "number")) {
        n = static_cast<int32_t>(integer(*given, 1, 0x1FFFFF, where + ".number"));
        if (used.count(n)) fail(where, "number " + std::to_string(n) + " is taken in " + db.name);
    } else {
        // The next number follows the highest one, so gaps below it are never reused
        // automatically.
        n = used.empty() ? 1 : *used.rbegin() + 1;
        if (n > 0x1FFFFF) fail(where, "no free number left in " + db.name);
    }
    used.insert(n);
    return db.id | n;
}

// A node's parent is its database id. Its own id comes from the same per-database numbering as the
// points, so a node and a point never share an id within a database.
void TreeReader::node(const json& v, const ObjectRec& db, const std::string& where) {
    only_keys(v, {"name", "number", "description", "fields", "points"}, where);
    const ClassDef& c = class_of(kKindNode, where);
    ObjectRec node;
    node.kind = kKindNode;
    node.parent = db.id;
    node.name = object_name(member(v, "name", where), static_cast<size_t>(c.find("PN")->width), where + ".name");
    // A node name need only be unique among the nodes of this database; the same name may appear
    // in another database.
    for (const ObjectRec& o : plant_.objects)
        if (o.parent == db.id && o.name == node.name) fail(where, "node \"" + node.name + "\" twice in " + db.name);
    node.id = number_in(db, v, where);
    fill_fields(node, c, v, where);
    sync_identity(node);
    plant_.objects.push_back(node);
    if (const json* points = optional_member(v, "points")) {
        array_at(*points, where + ".points");
        for (size_t i = 0; i < points->size(); ++i)
            point((*points)[i], db, node, where + ".points[" + std::to_string(i) + "]");
    }
}

// Accepts either a type name or its index. For example, "I4" and 3 both give kKindPoint + 3. A
// string that matches no name fails, and so does an integer outside 0..kPointTypes-1.
uint8_t point_kind(const json& v, const std::string& where) {
    static const char* const names[kPointTypes] = {"AX", "DX", "I2", "I4", "R8"};
    if (v.is_string()) {
        for (int t = 0; t < kPointTypes; ++t)
            if (v.get<std::string>() == names[t]) return static_cast<uint8_t>(kKindPoint + t);
        fail(where, "point type is one of AX, DX, I2, I4, R8");
    }
    return static_cast<uint8_t>(kKindPoint + integer(v, 0, kPointTypes - 1, where));
}

void TreeReader::point(const json& v, const ObjectRec& db, const ObjectRec& node, const std::string& where) {
    only_keys(v, {"name", "number", "type", "description", "unit", "range", "limits", "deadband", "alias",
                  "archived", "fields", "signal"}, where);
    ObjectRec p;
    p.kind = point_kind(member(v, "type", where), where + ".type");
    // The class depends on the point type, so the type must be read before the name width and the
    // fields.
    const ClassDef& c = class_of(p.kind, where);
    p.parent = node.id;
    p.name = object_name(member(v, "name", where), static_cast<size_t>(c.find("PN")->width), where + ".name");
    for (const ObjectRec& o : plant_.objects)
        if (o.parent == node.id && o.name == p.name) fail(where, "point \"" + p.name + "\" twice in " + node.name);
    p.id = number_in(db, v, where);
    fill_fields(p, c, v, where);
    const FieldDef* gn = c.find("GN");
    std::string global = db.name + "." + node.name + "." + p.name;
    // The default global name is "database.node.point". It is set only when the class has "GN",
    // none was given, and the joined name fits the field's width; otherwise "GN" stays unset.
    if (gn && !p.fields.count("GN") && global.size() <= static_cast<size_t>(gn->width)) p.fields["GN"] = global;
    if (const json* s = optional_member(v, "signal")) p.signal = parse_signal(*s, where + ".signal");
    // Spans are checked only after all fields, including defaults, are in place, so a default
    // bound takes part in the check.
    check_span(p, "BV", "TV", where);
    check_span(p, "LL", "HL", where);
    sync_identity(p);
    plant_.objects.push_back(std::move(p));
}

// Texts and unset values count as 0 here.
double as_double(const FieldValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    return 0;
}

// A range or limit pair runs upwards; limits lie inside the range.
void TreeReader::check_span(const ObjectRec& obj, const char* lo, const char* hi, const std::string& where) {
    auto l = obj.fields.find(lo), h = obj.fields.find(hi);
    if (l == obj.fields.end() || h == obj.fields.end()) return;
    if (as_double(l->second) >= as_double(h->second))
        fail(where, std::string("\"") + lo + "\" must lie below \"" + hi + "\"");
    auto bv = obj.fields.find("BV"), tv = obj.fields.find("TV");
    if (std::string(lo) != "LL" || bv == obj.fields.end() || tv == obj.fields.end()) return;
    if (as_double(l->second) < as_double(bv->second) || as_double(h->second) > as_double(tv->second))
        fail(where, "the limits lie outside the range");
}

// There are three layers, each able to overwrite the one before: class defaults, then shorthands,
// then the "fields" object. A default whose text is empty yields monostate and sets nothing.
void TreeReader::fill_fields(ObjectRec& obj, const ClassDef& c, const json& v, const std::string& where) {
    for (const FieldDef& f : c.fields) {
        FieldValue d = default_value(f);
        if (!std::holds_alternative<std::monostate>(d)) obj.fields[f.code] = d;
    }
    for (const Shorthand& s : kShorthands) {
        const json* value = optional_member(v, s.key);
        if (!value) continue;
        std::string at = where + "." + s.key;
        if (!s.codes[1]) {
            set_field(obj, c, s.codes[0], *value, at);
        } else {
            // A pair key must hold exactly two items. For example, "range": [0, 100] sets "BV" 0
            // and "TV" 100.
            if (!value->is_array() || value->size() != 2) fail(at, "expected [low, high]");
            set_field(obj, c, s.codes[0], (*value)[0], at);
            set_field(obj, c, s.codes[1], (*value)[1], at);
        }
    }
    if (const json* fields = optional_member(v, "fields")) {
        object_at(*fields, where + ".fields");
        // Each key of "fields" is a field code of the class, and its value goes through the same
        // checks as a shorthand.
        for (auto it = fields->begin(); it != fields->end(); ++it)
            set_field(obj, c, it.key(), it.value(), where + ".fields." + it.key());
    }
}

void TreeReader::set_field(ObjectRec& obj, const ClassDef& c, const std::string& code, const json& value,
                           const std::string& where) {
    // The order of checks matters: an unknown code fails before the identity test, and then
    // parse_value checks the value against the field's type and width.
    const FieldDef* f = c.find(code);
    if (!f) fail(where, "class \"" + c.name + "\" has no field \"" + code + "\"");
    if (is_identity(code)) fail(where, "\"" + code + "\" comes from the tree and is not given");
    obj.fields[code] = parse_value(*f, value, where);
}

}  // namespace
}  // namespace zcsim::plantjson

namespace zcsim {

// Returns the plant on success. On failure it returns null and writes a "plant: " message into
// error; error is left untouched on success.
std::unique_ptr<Plant> parse_plant(std::string_view text, std::string& error) {
    using namespace plantjson;
    try {
        // The last two arguments let exceptions propagate and allow comments in the JSON.
        json doc = json::parse(text.begin(), text.end(), nullptr, true, true);
        only_keys(doc, {"scheme", "servers", "databases"}, "plant");
        auto plant = std::make_unique<Plant>();
        plant->scheme = parse_scheme(member(doc, "scheme", "plant"));
        TreeReader reader(*plant);
        reader.servers(member(doc, "servers", "plant"));
        reader.databases(member(doc, "databases", "plant"));
        return plant;
    } catch (const PlantError& e) {
        error = std::string("plant: ") + e.what();
    } catch (const json::parse_error& e) {
        error = "plant: not valid JSON at byte " + std::to_string(e.byte);
    } catch (const json::exception& e) {
        // Other library errors, such as a value of the wrong JSON type, land here.
        error = std::string("plant: ") + e.what();
    }
    return nullptr;
}

}  // namespace zcsim
