// A small plant whose records are short enough to write out by hand, and a
// reader for the replies of the schema commands.
//
// Layouts of the small plant's classes (areas filled in field order, a char
// field followed by one terminator byte):
//   Root:           ID 0-3, PN 4-11 (+1)                         area 1: 13
//   Database:       ID 0-3, PN 4-11 (+1), ND 13-16              area 1: 17
//   Server:         ID 0-3, PN 4-11 (+1), IP 13-24 (+1), PO 26-29 area 1: 30
//   Node:           ID, PN, ND as above; long text ED (20)        area 1: 17
//   Link:           ID, PN, ND, CD 17-20                           area 1: 21
//   AX:             ID, PN, ND, RT 17, BV 18-21 (float),
//                   EU 22-25 (+1), DB 27-34 (double); long text EX (16); AV in area 0
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/zc_sim.h"
#include "sim/zc_sim_plant.h"
#include "sim_fixture.h"

namespace simtest {

inline const char* small_plant_json() {
    return R"({
  "scheme": {"version": "0x030201", "charset": "GBK", "classes": [
    {"id": "0x0A00", "kind": 0, "name": "Root", "fields": [
      {"code": "ID", "name": "id", "type": "int", "editable": false, "flag_c": 1},
      {"code": "PN", "name": "name", "type": "char", "width": 8, "editable": false, "flag_c": 1}]},
    {"id": "0x0A01", "kind": 1, "name": "Database", "fields": [
      {"code": "ID", "type": "int"}, {"code": "PN", "type": "char", "width": 8}, {"code": "ND", "type": "int"}]},
    {"id": "0x0A0F", "kind": 15, "name": "Server", "fields": [
      {"code": "ID", "type": "int"}, {"code": "PN", "type": "char", "width": 8},
      {"code": "IP", "name": "ADDRESS", "type": "char", "width": 12}, {"code": "PO", "name": "PORT", "type": "int"}]},
    {"id": "0x0A10", "kind": 16, "name": "Node", "fields": [
      {"code": "ID", "type": "int"}, {"code": "PN", "type": "char", "width": 8}, {"code": "ND", "type": "int"},
      {"code": "ED", "name": "DESC", "type": "varchar", "width": 20}]},
    {"id": "0x0A11", "kind": 17, "name": "Link", "fields": [
      {"code": "ID", "type": "int"}, {"code": "PN", "type": "char", "width": 8}, {"code": "ND", "type": "int"},
      {"code": "CD", "type": "int"}]},
    {"id": "0x0A20", "kind": 32, "name": "AX", "fields": [
      {"code": "ID", "type": "int"}, {"code": "PN", "type": "char", "width": 8}, {"code": "ND", "type": "int"},
      {"code": "RT", "type": "byte", "editable": false}, {"code": "BV", "name": "LOW", "type": "float"},
      {"code": "EU", "name": "UNIT", "type": "char", "width": 4},
      {"code": "DB", "name": "DEADBAND", "type": "double", "default": "0.5"},
      {"code": "AV", "name": "VALUE", "type": "float", "area": 0},
      {"code": "EX", "name": "EXPR", "type": "varchar", "width": 16}]}
  ]},
  "servers": [
    {"id": 1, "name": "S1", "host": "127.0.0.1", "port": 7001},
    {"id": 2, "name": "S2", "host": "127.0.0.10", "port": 7002}],
  "databases": [
    {"name": "DB1", "number": 1, "server": 1, "nodes": [
      {"name": "N1", "description": "first", "points": [
        {"name": "P1", "type": "AX", "unit": "bar", "fields": {"BV": -2.5, "DB": 0.25, "EX": "a,b"},
         "signal": {"kind": "sine", "amplitude": 1, "period": 60}}]},
      {"name": "N3", "number": 9}]},
    {"name": "DB2", "number": 2, "server": 2, "nodes": [
      {"name": "N2", "points": [{"name": "P2", "type": "AX"}]}]}
  ]
})";
}

// Ids of the small plant.
constexpr int32_t kDb1 = 0x00200000, kN1 = 0x00200001, kP1 = 0x00200002, kN3 = 0x00200009;
constexpr int32_t kDb2 = 0x00400000, kN2 = 0x00400001, kP2 = 0x00400002;

inline std::shared_ptr<zcsim::PlantModel> small_plant() {
    std::string error;
    auto model = zcsim::load_plant_text(small_plant_json(), error);
    EXPECT_TRUE(model) << error;
    return model;
}

inline zcsim::Config plant_config(std::shared_ptr<zcsim::PlantModel> model, int server_id = 1,
                                  uint32_t version = 0x50001) {
    zcsim::Config c;
    c.plant = std::move(model);
    c.server_id = server_id;
    c.server_version = version;
    return c;
}

// Reads a reply front to back; any overrun marks it bad instead of reading on.
struct Cursor {
    const rawc::Bytes& b;
    size_t at = 0;
    bool bad = false;

    bool has(size_t n) {
        if (at + n > b.size()) bad = true;
        return !bad;
    }
    uint8_t u8() { return has(1) ? b[at++] : 0; }
    uint32_t u32() {
        if (!has(4)) return 0;
        uint32_t v = rawc::get32(b, at);
        at += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    rawc::Bytes bytes(size_t n) {
        if (!has(n)) return {};
        rawc::Bytes out(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
        at += n;
        return out;
    }
    std::string str() {
        if (!has(2)) return {};
        size_t n = static_cast<size_t>(b[at]) << 8 | b[at + 1];
        at += 2;
        rawc::Bytes v = bytes(n);
        return std::string(v.begin(), v.end());
    }
    bool done() const { return !bad && at == b.size(); }
};

// One entry of a record reply of the small plant: the kind byte, then the
// ID and name from area 1 (the rest of the record skipped by class), or the
// error code after a negative marker.
struct Entry {
    uint8_t marker = 0;
    int32_t id = 0;
    std::string name;
    int32_t code = 0;
    std::string long_text;
};

inline size_t small_area1(uint8_t kind) {
    switch (kind) {
        case 0: return 13;
        case 1: case 16: return 17;
        case 15: return 30;
        case 17: return 21;
        case 32: return 35;
        default: return 0;
    }
}

inline Entry read_entry(Cursor& c) {
    Entry e;
    e.marker = c.u8();
    if (e.marker & 0x80) {
        e.code = c.i32();
        return e;
    }
    size_t size = small_area1(e.marker);
    rawc::Bytes area = c.bytes(size);
    if (size == 0 || area.size() != size) {
        c.bad = true;
        return e;
    }
    e.id = static_cast<int32_t>(rawc::get32(area, 0));
    for (size_t i = 4; i < 12 && area[i] != 0; ++i) e.name.push_back(static_cast<char>(area[i]));
    if (e.marker == 16 || e.marker == 32) e.long_text = c.str();
    return e;
}

// Head (count checked against what follows), entries, end marker.
inline std::vector<Entry> read_entries(const rawc::Bytes& reply) {
    Cursor c{reply};
    EXPECT_EQ(c.u32(), kMagic);
    c.u32();
    uint32_t n = c.u32();
    std::vector<Entry> out;
    for (uint32_t i = 0; i < n && !c.bad; ++i) out.push_back(read_entry(c));
    EXPECT_EQ(c.u32(), kMagic);
    EXPECT_TRUE(c.done()) << "reply of " << reply.size() << " bytes not read to its end";
    return out;
}

inline rawc::Bytes name_items(std::initializer_list<std::string> names) {
    rawc::Bytes b;
    for (const std::string& n : names) {
        rawc::put16(b, static_cast<uint16_t>(n.size()));
        b.insert(b.end(), n.begin(), n.end());
    }
    return b;
}

// A node record as a client writes it: kind byte 16, area 1, long text.
inline rawc::Bytes node_record(int32_t id, const std::string& name, int32_t parent, const std::string& desc) {
    rawc::Bytes b = {16};
    rawc::put32(b, static_cast<uint32_t>(id));
    for (size_t i = 0; i < 9; ++i) b.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    rawc::put32(b, static_cast<uint32_t>(parent));
    rawc::put16(b, static_cast<uint16_t>(desc.size()));
    b.insert(b.end(), desc.begin(), desc.end());
    return b;
}

// A database record as a client writes it (kind byte 1).
inline rawc::Bytes database_record(int32_t id, const std::string& name) {
    rawc::Bytes b = {1};
    rawc::put32(b, static_cast<uint32_t>(id));
    for (size_t i = 0; i < 9; ++i) b.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    rawc::put32(b, 0xFFFFFFFF);
    return b;
}

inline rawc::Bytes children_request(int32_t parent, uint8_t kind = 0x25) {
    return rawc::command(110, static_cast<uint32_t>(kind) << 24,
                         static_cast<uint16_t>((static_cast<uint32_t>(parent) >> 21) & 0x7FF), 0, 1,
                         words({static_cast<uint32_t>(parent)}));
}

// A simulator on the small plant as server 1, and a logged-in raw client.
struct Served {
    explicit Served(zcsim::PlantSwitches sw = {}, uint32_t version = 0x50001) {
        zcsim::Config cfg = plant_config(small_plant(), 1, version);
        cfg.plant_switches = sw;
        sim = std::make_unique<Sim>(cfg);
        client = logged_in(sim->port());
    }
    rawc::Bytes ask(const rawc::Bytes& request) { return round_trip(*client, request); }
    std::unique_ptr<Sim> sim;
    std::unique_ptr<rawc::Client> client;
};

}  // namespace simtest
