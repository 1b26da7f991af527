// What the schema command handlers share: the live plant, which of its
// servers this simulator is, and the rules that follow from the server
// version and the test switches.
#pragma once

#include <memory>
#include <string>

#include "sim/zc_sim.h"
#include "sim/zc_sim_handlers.h"
#include "sim/zc_sim_plant.h"

namespace zcsim {

struct PlantService {
    std::shared_ptr<PlantModel> model;
    int server_id = 0;

    // The class records of `kind` are laid out by, as the scheme reply
    // tells the client: without a database class in the reply, databases
    // follow the root class (the client clones it). Null: none.
    const ClassDef* class_for(uint8_t kind, const Config& config) const;
    // Whether this server holds the database of an id.
    bool holds(int32_t id) const { return model->holder_of(id) == server_id; }
};

// The model (the configured one or the built-in plant) and this server's id
// in it, with the configured port overrides applied. Null with a message
// when the plant cannot be used.
std::shared_ptr<PlantService> make_plant_service(const Config& config, std::string& error);

// Version thresholds of the schema commands.
constexpr uint32_t kVersionKindByte = 0x30000;   // records sent with their kind byte
constexpr uint32_t kVersionServerList = 0x30200; // 0x40, 0x42 and 0x43 exist

void register_schema_handlers(HandlerRegistry& registry, std::shared_ptr<const PlantService> plant);

// The handlers, by file. Each reads its items through an ItemReader.
using PlantHandler = Outcome (*)(Context&, const Request&, Reply&, const PlantService&);
Outcome scheme_handler(Context&, const Request&, Reply&, const PlantService&);
Outcome server_list_handler(Context&, const Request&, Reply&, const PlantService&);
Outcome databases_handler(Context&, const Request&, Reply&, const PlantService&);
Outcome children_handler(Context&, const Request&, Reply&, const PlantService&);
Outcome idname_handler(Context&, const Request&, Reply&, const PlantService&);
Outcome objects_handler(Context&, const Request&, Reply&, const PlantService&);
Outcome ids_handler(Context&, const Request&, Reply&, const PlantService&);
Outcome modify_handler(Context&, const Request&, Reply&, const PlantService&);

// The databases of a server (item of the request), shared by 0x42 and the
// 0x22 form of older servers.
void put_databases(Reply& r, int server_id, const Config& config, const PlantService& plant);

class ItemReader;
// Modifications whose first kind byte the caller has read already (the
// 0x22 query that carries records instead of names).
Outcome modify_records(Context& ctx, const Request& req, Reply& r, const PlantService& plant,
                       ItemReader& in, int first_kind);

}  // namespace zcsim
