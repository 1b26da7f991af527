// The plant the table-service tests select from: the built-in plant's
// scheme, and a small tree whose values are constant, so every row is known.
//   PLANT (server 1)  N: A1 AX bar 1.5 "alpha", A2 AX bar 2.5 "beta",
//                        A3 AX m3 -4 "gamma", I1 I4 h 7, D1 DX 1,
//                        R1 R8 MW 100.25
//                     M: B1 AX bar 3 "alpha two"
//   OTHER (server 2)  X: Z AX bar 9
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/zc_sim.h"
#include "sim/zc_sim_plant.h"

namespace simtest {

inline std::string table_plant_json() {
    const std::string base(zcsim::default_plant_json());
    const std::string scheme = base.substr(0, base.find("\"servers\""));
    return scheme + R"("servers": [
    {"id": 1, "name": "S1", "host": "127.0.0.1", "port": 7001},
    {"id": 2, "name": "S2", "host": "127.0.0.1", "port": 7002}],
  "databases": [
    {"name": "PLANT", "number": 1, "server": 1, "nodes": [
      {"name": "N", "points": [
        {"name": "A1", "type": "AX", "unit": "bar", "description": "alpha", "signal": {"kind": "constant", "value": 1.5}},
        {"name": "A2", "type": "AX", "unit": "bar", "description": "beta", "signal": {"kind": "constant", "value": 2.5}},
        {"name": "A3", "type": "AX", "unit": "m3", "description": "gamma", "signal": {"kind": "constant", "value": -4}},
        {"name": "I1", "type": "I4", "unit": "h", "signal": {"kind": "constant", "value": 7}},
        {"name": "D1", "type": "DX", "signal": {"kind": "constant", "value": 1}},
        {"name": "R1", "type": "R8", "unit": "MW", "signal": {"kind": "constant", "value": 100.25}}]},
      {"name": "M", "points": [
        {"name": "B1", "type": "AX", "unit": "bar", "description": "alpha two", "signal": {"kind": "constant", "value": 3}}]}]},
    {"name": "OTHER", "number": 2, "server": 2, "nodes": [
      {"name": "X", "points": [{"name": "Z", "type": "AX", "unit": "bar", "signal": {"kind": "constant", "value": 9}}]}]}
  ]
})";
}

inline std::shared_ptr<zcsim::PlantModel> table_plant() {
    std::string error;
    auto model = zcsim::load_plant_text(table_plant_json(), error);
    if (!model) ADD_FAILURE() << error;
    return model;
}

}  // namespace simtest
