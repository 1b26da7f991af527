// Simulator helpers for the end-to-end tests of scheme loading and routing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/zc_sim.h"
#include "sim/zc_sim_plant.h"

namespace registry_sim {

// The plant file the repository ships, parsed for editing.
nlohmann::json default_plant_doc();
// A live plant from an edited document (the test fails when it is refused).
std::shared_ptr<zcsim::PlantModel> plant_from(const nlohmann::json& doc);

// The default plant with one server of id 0 that holds every database: what
// a server that is not asked for its list (an older one, or one greeting
// with the banner) serves as the single entry with id 0.
nlohmann::json lone_server_plant_doc();

// A started simulator whose address (`host` as the client will name it,
// and its port) has no loaded scheme in this process's registry yet, so
// scheme requests can be counted even if a port is reused.
std::unique_ptr<zcsim::Server> start_fresh(zcsim::Config config,
                                           const std::string& host = "127.0.0.1");

// Requests the simulator has served with (command, kind byte).
int requests(const zcsim::Server& server, uint32_t command, uint8_t kind);
int scheme_requests(const zcsim::Server& server);
// Every request it has served.
int all_requests(const zcsim::Server& server);

}  // namespace registry_sim
