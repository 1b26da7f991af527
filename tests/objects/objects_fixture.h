// Shared helpers of the object API tests: a small plant built in code (its
// scheme and tree installed into a client's primary connection), record
// bytes laid out by hand, and a client logged in to a scripted server that
// answers each request with the next scripted reply.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_peer.h"
#include "connection/zc_connection.h"
#include "schema/zc_node.h"
#include "schema/zc_scheme.h"
#include "zcapi4.h"

namespace objects_test {

// Ids of the test plant. DB1 (database number 1) lives on server 0, DB2
// (number 2) on server 3; N1 and N2 are nodes of DB1.
constexpr int32_t kDb1 = 0x00200000;
constexpr int32_t kDb2 = 0x00400000;
constexpr int32_t kN1 = 0x00200005;
constexpr int32_t kN2 = 0x00200006;

// Class layouts (area 1; every class also has the long text ED varchar(40)
// except the root and database classes):
//   root (0), database (1): ID int @0, PN char(16) @4, ND int @21   -> 25 bytes
//   node (16), discard (17): the same                               -> 25 bytes
//   AX point (32): ID, PN, ND, RT byte @25, EU char(8) @26, TV float @35 -> 39
//   IdName (14): ID @0, PN char(60) @4
struct Plant {
    std::shared_ptr<ZCScheme> scheme;
    std::shared_ptr<ZCRoot> tree;
};
std::shared_ptr<ZCScheme> make_scheme(int32_t version = 0x50001);
Plant make_plant(int32_t version = 0x50001);

// Record bytes as a server sends them (without the marker byte).
Bytes node_record(int32_t id, const std::string& name, int32_t nd, const std::string& ed);
Bytes point_record(int32_t id, const std::string& name, int32_t nd, uint8_t rt,
                   const std::string& eu, float tv, const std::string& ed);
Bytes database_record(int32_t id, const std::string& name, int32_t nd);
Bytes u8(uint8_t v);
Bytes str16(const std::string& s);
Bytes reply_head(uint32_t count, uint32_t status = 0);
Bytes request_head(uint32_t command, uint8_t kind, uint16_t database, uint16_t by_name,
                   uint32_t count);
extern const Bytes kEnd;  // the magic

// A client logged in (option 0x400) to a scripted server that answers the
// i-th request with replies[i] (one block each) and records every request
// payload. The fixture's plant is installed into the primary connection,
// whose scheme step is replaced by one that keeps that tree. With `hang_up`
// the server closes the connection after the last reply (so a client that
// waits for more bytes fails at once instead of after its timeout).
class ScriptedClient {
public:
    explicit ScriptedClient(std::vector<Bytes> replies, uint32_t version = 0x50001,
                            bool hang_up = false);
    ~ScriptedClient();

    ZCClient* client() const { return client_; }
    Plant& plant() { return plant_; }
    ZCConnection& primary();
    // Closes the client and waits for the server: then `requests` holds the
    // payload of every request and `late` what came after the last reply.
    void finish();

    std::vector<Bytes> requests;
    Bytes late;

private:
    std::unique_ptr<ScriptedPeer> peer_;
    ZCClient* client_ = nullptr;
    Plant plant_;
};

// Reads an object's field as text.
std::string text_of(ZCObject* object, const char* code);

}  // namespace objects_test
