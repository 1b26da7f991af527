// The simulator's plant: the scheme it describes itself with (classes of
// fields), the servers of its cluster, and the tree of databases, nodes and
// points with their field values and signal definitions.
//
// A plant is read from JSON (sim/plants/default_plant.json is the format's
// reference and the embedded default) and checked completely before use, so
// that every record the simulator lays out from it is one a client can read.
// PlantModel is the live, thread-safe form that sessions query and modify.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zcsim {

// Field types as the scheme numbers them.
enum FieldType : int32_t {
    kTypeNull = 0, kTypeByte = 1, kTypeShort = 2, kTypeInt = 3, kTypeFloat = 4, kTypeChar = 5,
    kTypeVarchar = 6, kTypeDouble = 7, kTypeBool = 8, kTypeTime = 9, kTypeBinary = 10,
    kTypeDatetime = 11,
};

// Class kinds with a role; points are kPointKind + point type (AX 0 ... R8 4).
enum ClassKind : uint8_t {
    kKindRoot = 0, kKindDatabase = 1, kKindServer = 15, kKindNode = 16, kKindLink = 17,
    kKindPoint = 32,
};
constexpr int kPointTypes = 5;
constexpr int32_t kRootId = -2;

// One field record of the scheme reply.
struct FieldDef {
    std::string code;       // one or two characters
    std::string long_name;
    int32_t area = 1;       // 0, 1 or 2
    int32_t type = kTypeInt;
    int32_t offset = 0;     // byte offset; for varchar its long-text index
    int32_t width = 4;      // bytes; for varchar the longest text
    int8_t flag_a = 1;
    int8_t editable = 1;
    int8_t flag_c = 0;
    std::string default_text;
    std::string extra_text;
};

struct ClassDef {
    uint32_t id = 0;  // low byte: the kind
    uint8_t kind = 0;
    std::string name;
    std::vector<FieldDef> fields;
    int32_t area_size[3] = {0, 0, 0};
    int32_t long_texts = 0;

    const FieldDef* find(std::string_view code) const;
};

// A field's value in the model: integers (all integer, time and bool
// types), doubles (float and double), or bytes (char, varchar, binary and
// the types of unknown width).
using FieldValue = std::variant<std::monostate, int64_t, double, std::string>;

// How a point's value moves over time. Stored now; the value commands that
// come later compute values from it (see PlantModel).
struct Signal {
    std::string kind;                       // sine, ramp, random_walk, square, constant
    std::map<std::string, double> params;   // amplitude, offset, period, seed, ...
};

struct ObjectRec {
    int32_t id = 0;
    uint8_t kind = 0;
    int32_t parent = -1;  // databases: -1; nodes: their database; points: their node
    int server = 0;       // databases only: the server that holds it
    std::string name;
    std::map<std::string, FieldValue> fields;  // by code; identity fields kept in step
    std::optional<Signal> signal;
};

struct ServerDef {
    int id = 0;
    std::string name;
    std::string host;
    int32_t port = 0;
    uint32_t version = 0;  // 0: not given in the plant
    std::map<std::string, FieldValue> fields;  // further fields of the server record
};

struct Scheme {
    uint32_t version = 0x30200;
    std::string charset;
    std::vector<ClassDef> classes;
    const ClassDef* by_kind(uint8_t kind) const;
};

struct Plant {
    Scheme scheme;
    std::vector<ServerDef> servers;
    std::vector<ObjectRec> objects;  // databases, nodes, points
};

// Result codes the simulator puts into per-item error entries.
constexpr int32_t kErrInvalid = -1;    // wrong kind, parent or record for the command
constexpr int32_t kErrNotFound = -10;  // no such object here
constexpr int32_t kErrExists = -17;    // the name is taken under that parent
constexpr int32_t kErrFull = -18;      // no free number left

// Parses and checks a plant. Null with a message naming the faulty place
// (e.g. "databases[1].nodes[0]: ...") when it is not a usable plant.
std::unique_ptr<Plant> parse_plant(std::string_view json, std::string& error);

class PlantModel;
std::shared_ptr<PlantModel> load_plant_text(std::string_view json, std::string& error);
std::shared_ptr<PlantModel> load_plant_file(const std::string& path, std::string& error);
// The plant built into the simulator (sim/plants/default_plant.json).
std::string_view default_plant_json();
std::shared_ptr<PlantModel> default_plant();

// The live plant. Every operation takes the model's mutex, so sessions of
// several servers may share one model (an in-process cluster that sees its
// own changes everywhere). Lookups return copies.
class PlantModel {
public:
    explicit PlantModel(Plant plant);

    // Fixed after loading: no lock needed.
    const Scheme& scheme() const { return scheme_; }

    std::vector<ServerDef> servers() const;
    std::optional<ServerDef> server(int id) const;
    void set_server_port(int id, int32_t port);

    std::optional<ObjectRec> find(int32_t id) const;
    // Calls `visit` with the object of `id` under the model's lock, without
    // copying it (for hot paths that read a few fields of many objects);
    // false when there is none. `visit` must not call back into the model.
    template <typename Visit>
    bool visit(int32_t id, Visit&& visit) const {
        std::lock_guard lock(mutex_);
        const ObjectRec* o = find_locked(id);
        if (o) visit(*o);
        return o != nullptr;
    }
    // The child of that name (parent -1: the database of that name).
    std::optional<ObjectRec> child(int32_t parent, std::string_view name) const;
    // "DB", "DB.NODE" or "DB.NODE.POINT"; exact bytes.
    std::optional<ObjectRec> find_by_name(std::string_view dotted) const;
    // Databases held by a server (any server for -1), in id order.
    std::vector<ObjectRec> databases(int server_id) const;
    // Children in id order; the root (-2) has the databases.
    std::vector<ObjectRec> children(int32_t parent) const;
    // Server holding the database of an id, or -1.
    int holder_of(int32_t id) const;

    // Modifications. Each returns 0 with the stored object in `stored`, or
    // one of the kErr codes. `holder` is the server a new database goes to.
    int32_t insert(ObjectRec obj, int holder, ObjectRec& stored);
    int32_t update(const ObjectRec& obj, ObjectRec& stored);
    // A find and an update as one step: `edit` gets a copy of the current
    // object of `id` under the model's lock and returns 0 to have it stored
    // as update() stores it, or a code (returned as is) to leave the object
    // alone. Two sessions editing the same object so cannot lose each
    // other's change. `edit` must not call back into the model.
    template <typename Edit>
    int32_t modify(int32_t id, Edit&& edit, ObjectRec& stored) {
        std::lock_guard lock(mutex_);
        const ObjectRec* cur = find_locked(id);
        if (!cur) return kErrNotFound;
        ObjectRec copy = *cur;
        const int32_t code = edit(copy);
        return code != 0 ? code : update_locked(copy, stored);
    }
    int32_t remove(int32_t id);

private:
    int32_t update_locked(const ObjectRec& obj, ObjectRec& stored);
    const ObjectRec* find_locked(int32_t id) const;
    const ObjectRec* child_named(int32_t parent, std::string_view name) const;
    int32_t check_placement(const ObjectRec& obj) const;
    int32_t next_id(const ObjectRec& obj) const;

    const Scheme scheme_;
    mutable std::mutex mutex_;
    std::vector<ServerDef> servers_;
    std::map<int32_t, ObjectRec> objects_;  // by id
};

// Writes ID, PN, ND and (for points) RT into the object's fields from its
// identity, so records always agree with the tree.
void sync_identity(ObjectRec& obj);

// Database number and object number of an id.
inline int database_number(int32_t id) { return static_cast<int>((static_cast<uint32_t>(id) >> 21) & 0x7FF); }
inline int32_t database_id(int number) { return static_cast<int32_t>(static_cast<uint32_t>(number) << 21); }

}  // namespace zcsim
