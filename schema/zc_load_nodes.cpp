// The nodes of one database.
//   request: magic, 110, kind 0x25, database = (id >> 21) AND 0x7FF,
//            by-name 0, count 1, item = the database id, magic
//   reply:   12-byte head, per entry a marker byte and
//              16: a node record (class kind 16), kept in the database
//              17: a record of the kind-17 class (entries a client
//                  drops), read and dropped
//             255: a 32-bit code, read and ignored
//            then the end magic
#include <memory>

#include "schema/zc_loader_frame.h"
#include "schema/zc_loaders.h"
#include "schema/zc_node.h"
#include "schema/zc_scheme.h"
#include "schema/zc_shared_ref.h"
#include "transport/zc_buffer.h"
#include "zcapi4.h"

namespace {

constexpr uint8_t kNodesKind = 0x25;
constexpr uint8_t kKeep = 16;
constexpr uint8_t kDrop = 17;
constexpr uint8_t kCode = 255;

// The layout of an entry with this marker. A dropped entry is laid out by
// its own class, as in every other child list: reading it by the node class
// would misread the rest of the reply whenever the two layouts differ. Only
// a scheme without a kind-17 class gets the node class for it.
const ZCClass* entry_class(const ZCScheme& scheme, uint8_t marker) {
    if (marker == kDrop && scheme.class_of_kind(kKindDiscard) != nullptr)
        return scheme.class_of_kind(kKindDiscard);
    return marker == kKeep || marker == kDrop ? scheme.class_of_kind(kKindNode) : nullptr;
}

// One entry after its marker (the cursor fails on a bad one).
void read_entry(ZCCursor& in, int32_t version, ZCObjectImpl& database, const ZCScheme& scheme,
                uint8_t marker) {
    if (marker == kCode) {
        in.u32();  // read and ignored
        return;
    }
    const ZCClass* cls = entry_class(scheme, marker);
    if (cls == nullptr) return void(in.fail(ZCReadError::kBadData, marker));
    auto node = std::make_unique<ZCObjectImpl>(cls, "Object");
    if (node->read_record(in, version) && marker == kKeep) {
        database.remove_child(node->name());
        database.add_child(node);
    }
}

}  // namespace

int load_nodes(ZCConnection& connection, int32_t database_id) {
    auto root = shared_ref_as<ZCRoot>(connection.tree);
    auto scheme = shared_ref_as<ZCScheme>(connection.scheme);
    ZCObjectImpl* database = root ? root->find_child_by_id(database_id) : nullptr;
    if (database == nullptr || !scheme) return ZC_ERR_NO_OBJECT;
    ZCRequestHead head;
    head.kind = kNodesKind;
    head.database = static_cast<uint16_t>((database_id >> 21) & 0x7FF);
    head.count = 1;
    if (loader_send(connection.buffer, head, {static_cast<uint32_t>(database_id)}) != 0)
        return ZC_ERR_COMM;
    ZCCursor in(connection.buffer);
    const int32_t count = loader_read_head(in);
    for (int32_t i = 0; i < count && in.ok(); ++i) {
        const uint8_t marker = in.u8();
        if (in.ok()) read_entry(in, connection.server_version, *database, *scheme, marker);
    }
    return loader_finish(in);
}
