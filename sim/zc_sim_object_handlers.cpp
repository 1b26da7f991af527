// Objects by id and by name (0x22) and ids by name (0x21). Only the server
// that holds an object's database answers for it; others give the entry's
// error code, so a request sent to the wrong member of a cluster shows.
#include "sim/zc_sim_items.h"
#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_records.h"
#include "sim/zc_sim_state.h"

namespace zcsim {
namespace {

constexpr size_t kNameMax = 1024;

// An entry: the kind byte and the record, or 0xFF and an error code.
void put_entry(Reply& r, const std::optional<ObjectRec>& obj, const PlantService& plant, const Config& config) {
    const ClassDef* c = obj ? plant.class_for(obj->kind, config) : nullptr;
    if (!c || !plant.holds(obj->id)) {
        r.u8(0xFF);
        r.i32(kErrNotFound);
        return;
    }
    r.u8(obj->kind);
    put_record(r, *c, *obj, config.server_version);
}

// A by-name request carries the number of the database its first name
// names (0xFFFF from a client that has no server list).
bool routed_by(const Request& req, const std::string& name, const PlantModel& model) {
    std::optional<ObjectRec> db = model.child(-1, name.substr(0, name.find('.')));
    return !db || req.database == 0xFFFF || req.database == database_number(db->id);
}

// The names of a by-name request; the first one's high length byte is read.
bool read_names(ItemReader& in, const Request& req, uint8_t first_high, std::vector<std::string>& names) {
    for (uint32_t i = 0; i < req.count; ++i) {
        uint8_t high = first_high, low = 0;
        if ((i > 0 && !in.u8(high)) || !in.u8(low)) return false;
        size_t length = static_cast<size_t>(high) << 8 | low;
        std::string name;
        if (length > kNameMax || !in.text(length, name)) return false;
        names.push_back(std::move(name));
    }
    return true;
}

Outcome by_id(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    const Config& config = ctx.state.config();
    ItemReader in(ctx);
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < req.count; ++i) {
        int32_t id = 0;
        if (!in.i32(id)) return in.failure();
        ids.push_back(id);
    }
    // Servers below 0x30200 are asked for their databases this way: one
    // item, 0, and the server id in the database field.
    if (config.server_version < kVersionServerList && ids.size() == 1 && ids[0] == 0) {
        put_databases(r, req.database, config, plant);
        return Outcome::Reply;
    }
    if (!ids.empty() && req.database != database_number(ids[0])) return Outcome::Refuse;
    r.head(static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) put_entry(r, plant.model->find(id), plant, config);
    r.end();
    return Outcome::Reply;
}

// Names, or, when the first item starts with a kind byte instead of a
// name's length, records: the query form of an object modification. Names
// are at most 1024 bytes, so a name's first byte is 0 while a record's kind
// byte is not (kind 0 is not an object that can be modified).
Outcome by_name(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    const Config& config = ctx.state.config();
    ItemReader in(ctx);
    uint8_t first = 0;
    if (req.count > 0 && !in.u8(first)) return in.failure();
    if (first != 0) return modify_records(ctx, req, r, plant, in, first);
    std::vector<std::string> names;
    if (!read_names(in, req, 0, names)) return in.failure();
    if (!names.empty() && !routed_by(req, names[0], *plant.model)) return Outcome::Refuse;
    r.head(static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) put_entry(r, plant.model->find_by_name(name), plant, config);
    r.end();
    return Outcome::Reply;
}

}  // namespace

Outcome objects_handler(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    if (req.by_name == 0) return by_id(ctx, req, r, plant);
    if (req.by_name == 1) return by_name(ctx, req, r, plant);
    return Outcome::Refuse;
}

// Ids of points by name; -1 for a name this server does not hold.
Outcome ids_handler(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    if (req.by_name != 1) return Outcome::Refuse;
    ItemReader in(ctx);
    uint8_t first = 0;
    if (req.count > 0 && !in.u8(first)) return in.failure();
    std::vector<std::string> names;
    if (!read_names(in, req, first, names)) return in.failure();
    if (!names.empty() && !routed_by(req, names[0], *plant.model)) return Outcome::Refuse;
    r.head(static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) {
        std::optional<ObjectRec> obj = plant.model->find_by_name(name);
        r.i32(obj && plant.holds(obj->id) ? obj->id : -1);
    }
    r.end();
    return Outcome::Reply;
}

}  // namespace zcsim
