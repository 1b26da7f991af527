/*
 * Builds simulator plants from the shipped JSON plant file, starts simulators, and reads the
 * simulator's request counters. A plant document is edited as JSON, dumped to text and loaded by
 * the simulator. start_fresh checks the same address registry the client uses, so a test that
 * later counts one scheme request knows the client really loaded the scheme rather than finding
 * one left by an earlier simulator on a reused port.
 */
#include "sim_helpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "connection/zc_address_registry.h"
#include "schema/zc_scheme_registry.h"

namespace registry_sim {

nlohmann::json default_plant_doc() {
    // The path is built from ZC_SOURCE_DIR; nlohmann::json::parse throws if the text read is not
    // valid JSON, including when the file could not be opened and nothing was read.
    std::ifstream in(std::string(ZC_SOURCE_DIR) + "/sim/plants/default_plant.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

std::shared_ptr<zcsim::PlantModel> plant_from(const nlohmann::json& doc) {
    std::string error;
    auto model = zcsim::load_plant_text(doc.dump(), error);
    // EXPECT rather than ASSERT: the test is marked failed, the simulator's error text is printed,
    // and the null model is still returned to the caller.
    EXPECT_NE(model, nullptr) << error;
    return model;
}

nlohmann::json lone_server_plant_doc() {
    nlohmann::json doc = default_plant_doc();
    // Keeps only a copy of the first server, renumbered to id 0, and then moves every database
    // onto it.
    nlohmann::json server = doc["servers"][0];
    server["id"] = 0;
    doc["servers"] = nlohmann::json::array({server});
    for (auto& database : doc["databases"]) database["server"] = 0;
    return doc;
}

std::unique_ptr<zcsim::Server> start_fresh(zcsim::Config config, const std::string& host) {
    // Up to 20 tries. When a started server's port already has a loaded scheme for `host`, the
    // server is destroyed at the end of the iteration and another one is started.
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto server = std::make_unique<zcsim::Server>(config);
        int rc = server->start();
        EXPECT_EQ(rc, 0) << server->plant_error();
        // A server that fails to start is not retried; the caller gets null.
        if (rc != 0) return nullptr;
        if (!registry_scheme(registry_entry(host, server->port())).loaded) return server;
    }
    ADD_FAILURE() << "no fresh port";
    return nullptr;
}

int requests(const zcsim::Server& server, uint32_t command, uint8_t kind) {
    zcsim::Stats stats = server.stats();
    // Counts are keyed by the pair (command, kind byte), and a pair the simulator never served
    // counts as 0.
    auto it = stats.requests.find({command, kind});
    return it == stats.requests.end() ? 0 : it->second;
}

// A scheme request is command 110 with kind byte 0x20.
int scheme_requests(const zcsim::Server& server) { return requests(server, 110, 0x20); }

int all_requests(const zcsim::Server& server) {
    int n = 0;
    // Sums the counts over every (command, kind) pair in one stats snapshot.
    for (const auto& entry : server.stats().requests) n += entry.second;
    return n;
}

}  // namespace registry_sim
