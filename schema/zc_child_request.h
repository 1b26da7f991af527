// The exchange that zc2_get_child and zc2_get_child_idname share: route by
// the first component of the name, resolve the parent on that connection,
// send command 110 with the parent's ID as the only item, read the head.
//
// An error reply (status 0xFFFFFFFF followed by the magic) gives -10 and
// keeps the connection: the reply was read to its end. Every other failure
// of the exchange breaks the connection, also an error status followed by
// another word, after which the position in the stream is unknown.
#pragma once

#include <cstdint>
#include <memory>

#include "schema/zc_scheme.h"

struct ZCClient;
class ZCConnection;

namespace zc_objects {

struct ChildReply {
    ZCConnection* connection = nullptr;
    std::shared_ptr<ZCScheme> scheme;  // the connection's, after the scheme step
    uint32_t count = 0;                // entries announced by the head (unchecked)
};

// 0 with `reply` filled and the entries next in the connection's buffer;
// else -10, -97 or -98.
int request_children(ZCClient& client, const char* name, uint8_t kind, ChildReply& reply);

}  // namespace zc_objects
