// Children of an object: full records (0x25, also the node lists of tree
// loading) and id-name pairs (0x24). The root (-2) has the databases; a
// database its nodes; a node its points, which only the server holding
// them lists.
#include "sim/zc_sim_items.h"
#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_records.h"
#include "sim/zc_sim_state.h"

namespace zcsim {
namespace {

// The one item, the parent's id, whose database number the head carries.
// False (the request is refused) for an unknown parent or one whose points
// this server does not hold.
bool children_of(Context& ctx, const Request& req, const PlantService& plant, std::vector<ObjectRec>& out,
                 int32_t& parent, Outcome& failure) {
    failure = Outcome::Refuse;
    if (req.by_name != 0 || req.count != 1) return false;
    ItemReader in(ctx);
    if (!in.i32(parent)) {
        failure = in.failure();
        return false;
    }
    if (req.database != database_number(parent)) return false;
    if (parent != kRootId) {
        std::optional<ObjectRec> obj = plant.model->find(parent);
        if (!obj || (obj->kind != kKindDatabase && !plant.holds(parent))) return false;
    }
    out = plant.model->children(parent);
    return true;
}

// The entry of kind 17 that the switch child_kind17 puts first: a link to
// the first child, which clients read and drop.
ObjectRec link_entry(int32_t parent, const std::vector<ObjectRec>& children) {
    ObjectRec link;
    link.kind = kKindLink;
    link.id = database_id(database_number(parent)) | 0x1FFFFF;
    link.parent = parent;
    link.name = "LINK";
    link.fields["CD"] = static_cast<int64_t>(children.empty() ? parent : children.front().id);
    sync_identity(link);
    return link;
}

}  // namespace

Outcome children_handler(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    const Config& config = ctx.state.config();
    const PlantSwitches& sw = config.plant_switches;
    std::vector<ObjectRec> children;
    int32_t parent = 0;
    Outcome failure;
    if (!children_of(ctx, req, plant, children, parent, failure)) return failure;
    const ClassDef* link_class = plant.class_for(kKindLink, config);
    bool kind17 = sw.child_kind17 && link_class && parent != kRootId;
    bool code255 = sw.child_code255 && parent != kRootId;
    r.head(static_cast<uint32_t>(children.size() + kind17 + code255));
    if (kind17) {
        r.u8(kKindLink);
        put_record(r, *link_class, link_entry(parent, children), config.server_version);
    }
    for (size_t i = 0; i <= children.size(); ++i) {
        if (code255 && i == std::min<size_t>(1, children.size())) {
            r.u8(0xFF);
            r.i32(kErrNotFound);
        }
        if (i == children.size()) break;
        const ClassDef* c = plant.class_for(children[i].kind, config);
        if (!c) return Outcome::Refuse;
        r.u8(children[i].kind);
        put_record(r, *c, children[i], config.server_version);
    }
    r.end();
    return Outcome::Reply;
}

Outcome idname_handler(Context& ctx, const Request& req, Reply& r, const PlantService& plant) {
    std::vector<ObjectRec> children;
    int32_t parent = 0;
    Outcome failure;
    if (!children_of(ctx, req, plant, children, parent, failure)) return failure;
    bool negative = ctx.state.config().plant_switches.idname_negative;
    r.head(static_cast<uint32_t>(children.size() + negative));
    for (size_t i = 0; i <= children.size(); ++i) {
        if (negative && i == std::min<size_t>(1, children.size())) r.i32(-1);
        if (i == children.size()) break;
        r.i32(children[i].id);
        r.string(children[i].name);
    }
    r.end();
    return Outcome::Reply;
}

}  // namespace zcsim
