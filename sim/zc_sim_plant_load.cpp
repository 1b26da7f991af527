// Plants from text, from a file, or the one built in.
#include <fstream>
#include <sstream>

#include "sim/zc_sim_plant.h"

namespace zcsim {

std::shared_ptr<PlantModel> load_plant_text(std::string_view json, std::string& error) {
    std::unique_ptr<Plant> plant = parse_plant(json, error);
    if (!plant) return nullptr;
    return std::make_shared<PlantModel>(std::move(*plant));
}

std::shared_ptr<PlantModel> load_plant_file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "plant: cannot read " + path;
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto model = load_plant_text(text.str(), error);
    if (!model) error = path + ": " + error;
    return model;
}

// Parsed once; every server gets its own live copy.
std::shared_ptr<PlantModel> default_plant() {
    static const std::shared_ptr<const Plant> parsed = [] {
        std::string error;
        return std::shared_ptr<const Plant>(parse_plant(default_plant_json(), error));
    }();
    return parsed ? std::make_shared<PlantModel>(*parsed) : nullptr;
}

}  // namespace zcsim
