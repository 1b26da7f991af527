// The live plant: lookups and the modifications a client sends, under one
// mutex. The tree stays consistent: every object has a parent of the right
// kind, names are unique among siblings, ids carry their database's number.
#include <algorithm>

#include "sim/zc_sim_plant.h"

namespace zcsim {

void sync_identity(ObjectRec& obj) {
    obj.fields["ID"] = static_cast<int64_t>(obj.id);
    obj.fields["PN"] = obj.name;
    obj.fields["ND"] = static_cast<int64_t>(obj.kind == kKindDatabase ? -1 : obj.parent);
    if (obj.kind >= kKindPoint) obj.fields["RT"] = static_cast<int64_t>(obj.kind & 0xF);
}

PlantModel::PlantModel(Plant plant) : scheme_(std::move(plant.scheme)), servers_(std::move(plant.servers)) {
    for (ObjectRec& o : plant.objects) objects_.emplace(o.id, std::move(o));
}

std::vector<ServerDef> PlantModel::servers() const {
    std::lock_guard lock(mutex_);
    return servers_;
}

std::optional<ServerDef> PlantModel::server(int id) const {
    std::lock_guard lock(mutex_);
    for (const ServerDef& s : servers_)
        if (s.id == id) return s;
    return std::nullopt;
}

void PlantModel::set_server_port(int id, int32_t port) {
    std::lock_guard lock(mutex_);
    for (ServerDef& s : servers_)
        if (s.id == id) s.port = port;
}

const ObjectRec* PlantModel::find_locked(int32_t id) const {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : &it->second;
}

const ObjectRec* PlantModel::child_named(int32_t parent, std::string_view name) const {
    for (const auto& [id, o] : objects_)
        if (o.parent == parent && o.name == name && (parent != -1 || o.kind == kKindDatabase)) return &o;
    return nullptr;
}

std::optional<ObjectRec> PlantModel::find(int32_t id) const {
    std::lock_guard lock(mutex_);
    const ObjectRec* o = find_locked(id);
    return o ? std::optional<ObjectRec>(*o) : std::nullopt;
}

std::optional<ObjectRec> PlantModel::child(int32_t parent, std::string_view name) const {
    std::lock_guard lock(mutex_);
    const ObjectRec* o = child_named(parent, name);
    return o ? std::optional<ObjectRec>(*o) : std::nullopt;
}

std::optional<ObjectRec> PlantModel::find_by_name(std::string_view dotted) const {
    std::lock_guard lock(mutex_);
    int32_t parent = -1;
    const ObjectRec* found = nullptr;
    for (int depth = 0; depth < 3; ++depth) {
        size_t dot = dotted.find('.');
        found = child_named(parent, dotted.substr(0, dot));
        if (!found) return std::nullopt;
        if (dot == std::string_view::npos) return *found;
        parent = found->id;
        dotted.remove_prefix(dot + 1);
    }
    return std::nullopt;  // deeper than database.node.point
}

std::vector<ObjectRec> PlantModel::databases(int server_id) const {
    std::lock_guard lock(mutex_);
    std::vector<ObjectRec> out;
    for (const auto& [id, o] : objects_)
        if (o.kind == kKindDatabase && (server_id < 0 || o.server == server_id)) out.push_back(o);
    return out;
}

std::vector<ObjectRec> PlantModel::children(int32_t parent) const {
    if (parent == kRootId) return databases(-1);
    std::lock_guard lock(mutex_);
    std::vector<ObjectRec> out;
    for (const auto& [id, o] : objects_)
        if (o.parent == parent && o.kind != kKindDatabase) out.push_back(o);
    return out;
}

int PlantModel::holder_of(int32_t id) const {
    std::lock_guard lock(mutex_);
    const ObjectRec* db = find_locked(database_id(database_number(id)));
    return db && db->kind == kKindDatabase ? db->server : -1;
}

// Databases under the root, nodes under databases, points under nodes.
int32_t PlantModel::check_placement(const ObjectRec& obj) const {
    if (obj.name.empty() || obj.name.find('.') != std::string::npos) return kErrInvalid;
    if (obj.kind == kKindDatabase) return obj.parent == -1 ? 0 : kErrInvalid;
    const ObjectRec* parent = find_locked(obj.parent);
    if (!parent) return kErrNotFound;
    if (obj.kind == kKindNode) return parent->kind == kKindDatabase ? 0 : kErrInvalid;
    if (obj.kind >= kKindPoint && obj.kind < kKindPoint + kPointTypes)
        return parent->kind == kKindNode ? 0 : kErrInvalid;
    return kErrInvalid;
}

// New databases take the number after the highest; other objects the number
// after the highest in their database. 0 when none is left.
int32_t PlantModel::next_id(const ObjectRec& obj) const {
    if (obj.kind == kKindDatabase) {
        int top = 0;
        for (const auto& [id, o] : objects_) top = std::max(top, database_number(id));
        return top < 2047 ? database_id(top + 1) : 0;
    }
    int32_t db = database_id(database_number(obj.parent));
    int32_t top = 0;
    for (const auto& [id, o] : objects_)
        if (database_id(database_number(id)) == db) top = std::max(top, id & 0x1FFFFF);
    return top < 0x1FFFFF ? (db | (top + 1)) : 0;
}

int32_t PlantModel::insert(ObjectRec obj, int holder, ObjectRec& stored) {
    std::lock_guard lock(mutex_);
    if (obj.kind == kKindDatabase) obj.parent = -1;
    if (int32_t err = check_placement(obj)) return err;
    if (child_named(obj.parent, obj.name)) return kErrExists;
    obj.id = next_id(obj);
    if (obj.id == 0) return kErrFull;
    if (obj.kind == kKindDatabase) obj.server = holder;
    sync_identity(obj);
    stored = obj;
    objects_.emplace(obj.id, std::move(obj));
    return 0;
}

// Fields change; identity (id, kind, parent), the holder and the signal stay,
// and so do fields the update does not carry (a client's record holds area 1
// and the long texts, not the areas with the live value).
// A new name must be free among the siblings.
int32_t PlantModel::update(const ObjectRec& obj, ObjectRec& stored) {
    std::lock_guard lock(mutex_);
    return update_locked(obj, stored);
}

int32_t PlantModel::update_locked(const ObjectRec& obj, ObjectRec& stored) {
    auto it = objects_.find(obj.id);
    if (it == objects_.end()) return kErrNotFound;
    ObjectRec& cur = it->second;
    int32_t parent = obj.kind == kKindDatabase ? -1 : obj.parent;
    if (cur.kind != obj.kind || cur.parent != parent) return kErrInvalid;
    if (obj.name.empty() || obj.name.find('.') != std::string::npos) return kErrInvalid;
    const ObjectRec* same = child_named(cur.parent, obj.name);
    if (same && same->id != cur.id) return kErrExists;
    cur.name = obj.name;
    for (const auto& [code, value] : obj.fields) cur.fields[code] = value;
    sync_identity(cur);
    stored = cur;
    return 0;
}

// Removes the object and everything below it.
int32_t PlantModel::remove(int32_t id) {
    std::lock_guard lock(mutex_);
    if (!find_locked(id)) return kErrNotFound;
    std::vector<int32_t> doomed = {id};
    for (size_t i = 0; i < doomed.size(); ++i)
        for (const auto& [child, o] : objects_)
            if (o.parent == doomed[i] && o.kind != kKindDatabase) doomed.push_back(child);
    for (int32_t d : doomed) objects_.erase(d);
    return 0;
}

}  // namespace zcsim
