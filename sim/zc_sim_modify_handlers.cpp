// Object modifications: commands 110, 120, 130 and 150 carry records, 140
// names; kind 0x43 (from 0x30200 on) is for databases, 0x22 for nodes and
// points (and for databases too on older servers).
//
// What each command does is the server's to decide; here:
//   130 inserts (the name must be free under the parent);
//   110 inserts, or answers the stored object when the name is there;
//   120 updates the object with the record's id (or, failing that, the one
//       of that name under the parent);
//   150 updates like 120, inserting when there is none;
//   140 deletes the named object and everything below it.
// New objects get the next free number of their database; new databases
// the next free database number, held by this server.
#include "sim/zc_sim_items.h"
#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_records.h"
#include "sim/zc_sim_state.h"

namespace zcsim {
namespace {

struct ItemResult {
    int32_t code = 0;
    uint8_t kind = 0;
    ObjectRec stored;
};

bool kind_allowed(uint8_t request_kind, uint8_t kind, uint32_t version) {
    bool database = kind <= 15;
    if (request_kind == 0x43) return database;
    return !database || version < kVersionServerList;
}

int32_t apply(uint32_t command, ObjectRec obj, const PlantService& plant, ObjectRec& stored) {
    if (obj.kind <= 15 && obj.kind != kKindDatabase) return kErrInvalid;
    if (obj.kind > 15 && !plant.holds(obj.parent)) return kErrNotFound;
    PlantModel& model = *plant.model;
    if (command == 130) return model.insert(obj, plant.server_id, stored);
    std::optional<ObjectRec> cur = model.find(obj.id);
    if (!cur || cur->kind != obj.kind) cur = model.child(obj.kind == kKindDatabase ? -1 : obj.parent, obj.name);
    if (command == 110 && cur) {
        stored = *cur;
        return 0;
    }
    if (!cur) return command == 120 ? kErrNotFound : model.insert(obj, plant.server_id, stored);
    obj.id = cur->id;
    return model.update(obj, stored);
}

int32_t remove_named(const std::string& name, uint8_t request_kind, uint32_t version, const PlantService& plant,
                     uint8_t& kind) {
    std::optional<ObjectRec> obj = plant.model->find_by_name(name);
    if (!obj) return kErrNotFound;
    if (!kind_allowed(request_kind, obj->kind, version)) return kErrInvalid;
    if (obj->kind != kKindDatabase && !plant.holds(obj->id)) return kErrNotFound;
    kind = obj->kind;
    return plant.model->remove(obj->id);
}

void put_results(Reply& r, const std::vector<ItemResult>& results, bool records, const PlantService& plant,
                 const Config& config) {
    r.head(static_cast<uint32_t>(results.size()));
    for (const ItemResult& res : results) {
        if (res.code != 0) {
            r.u8(0xFF);
            r.i32(res.code);
            continue;
        }
        r.u8(res.kind);
        if (records) put_record(r, *plant.class_for(res.kind, config), res.stored, config.server_version);
    }
    r.end();
}

Outcome delete_names(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    const Config& config = ctx.state.config();
    ItemReader in(ctx);
    std::vector<ItemResult> results;
    for (uint32_t i = 0; i < req.count; ++i) {
        std::string name;
        if (!in.string(name, 1024)) return in.failure();
        ItemResult res;
        res.code = remove_named(name, req.kind(), config.server_version, plant, res.kind);
        results.push_back(std::move(res));
    }
    put_results(r, results, false, plant, config);
    return Outcome::Reply;
}

bool request_allowed(const Request& req, uint32_t version) {
    if (req.by_name != 1) return false;
    return req.kind() != 0x43 || version >= kVersionServerList;
}

}  // namespace

// Records come with their kind byte only from 0x30000 on; without it the
// class of a record, and so its length, is unknown: older servers refuse.
Outcome modify_records(Context& ctx, const Request& req, Reply& r, const PlantService& plant, ItemReader& in,
                       int first_kind) {
    const Config& config = ctx.state.config();
    if (config.server_version < kVersionKindByte || !request_allowed(req, config.server_version))
        return Outcome::Refuse;
    std::vector<ItemResult> results;
    for (uint32_t i = 0; i < req.count; ++i) {
        uint8_t kind = static_cast<uint8_t>(first_kind);
        if ((i > 0 || first_kind < 0) && !in.u8(kind)) return in.failure();
        const ClassDef* c = plant.class_for(kind, config);
        ObjectRec obj;
        if (!c) return Outcome::Refuse;
        if (!get_record(in, *c, obj)) return in.failure();
        obj.kind = kind;
        ItemResult res;
        res.kind = kind;
        res.code = kind_allowed(req.kind(), kind, config.server_version)
                       ? apply(req.command, std::move(obj), plant, res.stored) : kErrInvalid;
        results.push_back(std::move(res));
    }
    put_results(r, results, true, plant, config);
    return Outcome::Reply;
}

Outcome modify_handler(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    if (!request_allowed(req, ctx.state.config().server_version)) return Outcome::Refuse;
    if (req.command == 140) return delete_names(ctx, req, r, plant);
    ItemReader in(ctx);
    return modify_records(ctx, req, r, plant, in, -1);
}

}  // namespace zcsim
