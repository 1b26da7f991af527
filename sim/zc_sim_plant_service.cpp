/*
 * Builds the PlantService that the schema handlers share and registers those handlers.
 * make_plant_service picks the plant, requires at least one server and an existing chosen id, and
 * then applies port overrides. Each handler is wrapped in a closure holding the shared service.
 */
#include "sim/zc_sim_plant_service.h"

namespace zcsim {

const ClassDef* PlantService::class_for(uint8_t kind, const Config& config) const {
    const Scheme& s = model->scheme();
    if (kind == kKindDatabase && (config.plant_switches.no_database_class || !s.by_kind(kKindDatabase)))
        return s.by_kind(kKindRoot);
    return s.by_kind(kind);
}

std::shared_ptr<PlantService> make_plant_service(const Config& config, std::string& error) {
    auto service = std::make_shared<PlantService>();
    service->model = config.plant ? config.plant : default_plant();
    if (!service->model) {
        error = "plant: the built-in plant does not load";
        return nullptr;
    }
    std::vector<ServerDef> servers = service->model->servers();
    if (servers.empty()) {
        error = "plant: no servers";
        return nullptr;
    }
    // A negative configured id picks the plant's first server.
    service->server_id = config.server_id < 0 ? servers.front().id : config.server_id;
    if (!service->model->server(service->server_id)) {
        error = "plant: no server with id " + std::to_string(service->server_id);
        return nullptr;
    }
    // Overrides for ids that are not in the plant match no server and change nothing.
    for (const auto& [id, port] : config.server_ports) service->model->set_server_port(id, port);
    return service;
}

void register_schema_handlers(HandlerRegistry& registry, std::shared_ptr<const PlantService> plant) {
    auto add = [&](uint32_t command, uint8_t kind, PlantHandler h) {
        // The closure holds its own copy of the shared_ptr, so the service lives as long as the
        // registry entry.
        registry.add(command, kind, [plant, h](Context& ctx, const Request& req, Reply& r) {
            return h(ctx, req, r, *plant);
        });
    };
    add(110, 0x20, scheme_handler);
    add(110, 0x40, server_list_handler);
    add(110, 0x42, databases_handler);
    add(110, 0x25, children_handler);
    add(110, 0x24, idname_handler);
    add(110, 0x22, objects_handler);
    add(110, 0x21, ids_handler);
    add(110, 0x43, modify_handler);
    // Commands 120 to 150 route both 0x22 and 0x43 to modify_handler, while command 110 keeps 0x22
    // for objects_handler.
    for (uint32_t command : {120u, 130u, 140u, 150u}) {
        add(command, 0x22, modify_handler);
        add(command, 0x43, modify_handler);
    }
}

}  // namespace zcsim
