// zcsim's plant options: the plant file, and this server's port and version
// taken from its entry in the plant unless given on the command line.
#include "sim/zc_sim_plant.h"
#include "sim/zcsim_options.h"

namespace zcsim {

bool resolve_plant(Options& options, std::string& error) {
    Config& config = options.config;
    config.plant = options.plant_file.empty() ? default_plant() : load_plant_file(options.plant_file, error);
    if (!config.plant) {
        if (error.empty()) error = "plant: the built-in plant does not load";
        return false;
    }
    std::vector<ServerDef> servers = config.plant->servers();
    int id = config.server_id < 0 ? servers.front().id : config.server_id;
    std::optional<ServerDef> me = config.plant->server(id);
    if (!me) {
        error = "plant: no server with id " + std::to_string(id);
        return false;
    }
    bool plant_chosen = !options.plant_file.empty() || config.server_id >= 0;
    if (!options.port_given && plant_chosen) config.port = static_cast<uint16_t>(me->port);
    if (!options.version_given && me->version != 0) config.server_version = me->version;
    return true;
}

}  // namespace zcsim
