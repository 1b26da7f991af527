// The tree-loading commands: the scheme, the cluster's server list and the
// databases of a server.
#include "sim/zc_sim_items.h"
#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_records.h"
#include "sim/zc_sim_state.h"

namespace zcsim {

// Magic, a status word, the server version, the scheme version, the
// charset, a reserved word, then the classes and the end marker. A scheme
// without its database class makes clients use the root class for
// databases (the test switch no_database_class).
Outcome scheme_handler(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    if (req.database != 0 || req.by_name != 1 || req.count != 0) return Outcome::Refuse;
    const Config& config = ctx.state.config();
    const Scheme& scheme = plant.model->scheme();
    std::vector<const ClassDef*> sent;
    for (const ClassDef& c : scheme.classes)
        if (c.kind != kKindDatabase || !config.plant_switches.no_database_class) sent.push_back(&c);
    r.u32(kMagic);
    r.u32(0);
    r.u32(config.server_version);
    r.u32(scheme.version);
    r.string(scheme.charset);
    r.u32(0);
    r.u32(static_cast<uint32_t>(sent.size()));
    for (const ClassDef* c : sent) put_class(r, *c);
    r.end();
    return Outcome::Reply;
}

// From 0x30200 on: one item, -1. Each entry is a byte (the server kind)
// and the entry's record in the server class.
Outcome server_list_handler(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    const Config& config = ctx.state.config();
    if (config.server_version < kVersionServerList) return Outcome::Refuse;
    if (req.database != 0 || req.by_name != 0 || req.count != 1) return Outcome::Refuse;
    ItemReader in(ctx);
    int32_t item = 0;
    if (!in.i32(item)) return in.failure();
    const ClassDef* c = plant.class_for(kKindServer, config);
    if (item != -1 || !c) return Outcome::Refuse;
    std::vector<ServerDef> servers = plant.model->servers();
    r.head(static_cast<uint32_t>(servers.size()));
    for (const ServerDef& s : servers) {
        r.u8(kKindServer);
        put_record(r, *c, server_object(s), config.server_version);
    }
    r.end();
    return Outcome::Reply;
}

// A client that took the greeting's banner for a single server knows it as
// server 0 and asks for that one's databases: unless the plant has a
// server 0, that is this server.
void put_databases(Reply& r, int server_id, const Config& config, const PlantService& plant) {
    if (server_id == 0 && !plant.model->server(0)) server_id = plant.server_id;
    const ClassDef* c = plant.class_for(kKindDatabase, config);
    std::vector<ObjectRec> dbs = c ? plant.model->databases(server_id) : std::vector<ObjectRec>();
    r.head(static_cast<uint32_t>(dbs.size()));
    for (const ObjectRec& db : dbs) {
        r.u8(kKindDatabase);
        put_record(r, *c, db, config.server_version);
    }
    r.end();
}

// From 0x30200 on: the server id both in the head's database field and as
// the one item. Any member of the cluster lists any server's databases: a
// client loads its whole tree over one connection.
Outcome databases_handler(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    const Config& config = ctx.state.config();
    if (config.server_version < kVersionServerList) return Outcome::Refuse;
    if (req.by_name != 0 || req.count != 1) return Outcome::Refuse;
    ItemReader in(ctx);
    int32_t item = 0;
    if (!in.i32(item)) return in.failure();
    if (item != req.database) return Outcome::Refuse;
    put_databases(r, item, config, plant);
    return Outcome::Reply;
}

}  // namespace zcsim
