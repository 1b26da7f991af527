// Checking a field update's objects and codes and choosing each field's
// descriptor.
#include "commands/zc_field_update_plan.h"

#include <cstring>
#include <string_view>

#include "schema/zc_object_handle.h"
#include "schema/zc_query.h"
#include "zcapi4.h"

namespace {

constexpr uint16_t kByName = 0x0001;

bool integer_type(uint8_t type) {
    return type == ZC_UPDATE_BYTE || type == ZC_UPDATE_SHORT || type == ZC_UPDATE_INT;
}

// In by-id mode an object without an id (-1) switches the whole request to
// names; from then on every object checked needs a name. Objects checked
// before the switch keep their (possibly empty) names: the server answers
// such an object with its own code.
int check_objects(int count, ZCObject* const* objects, ZCUpdatePlan& plan) {
    for (int i = 0; i < count; ++i) {
        const auto* query = dynamic_cast<const ZCQuery*>(zc_objects::from_handle(objects[i]));
        if (query == nullptr) return ZC_ERR_NO_OBJECT;
        if (!(plan.flags & kByName) && query->point_id() == -1) plan.flags |= kByName;
        if ((plan.flags & kByName) && query->point_name().empty()) return ZC_ERR_NO_OBJECT;
        plan.objects.push_back(query);
    }
    return 0;
}

// Codes are split at ','; each must be exactly two characters. A list of
// more than 128 codes is refused rather than silently shortened.
int split_codes(const char* codes, ZCUpdatePlan& plan) {
    if (codes == nullptr) return ZC_ERR_NO_OBJECT;
    std::string_view rest(codes);
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view code = rest.substr(0, comma);
        if (code.size() != 2 || plan.fields.size() == kZCMaxUpdateFields) return ZC_ERR_NO_OBJECT;
        ZCUpdateField field;
        field.code[0] = code[0];
        field.code[1] = code[1];
        plan.fields.push_back(field);
        if (comma == std::string_view::npos) return 0;
        rest.remove_prefix(comma + 1);
    }
}

// The field takes the largest item type; the item that raises it decides
// the width and, when it has a mask, sets the mask flag. A mask only exists
// for integer values: when the field ends as a double or a text there is no
// mask to send, so the flag is cleared rather than announce bytes that no
// value layout has.
int choose_descriptor(ZCUpdateField& field, const ZCUpdatePlan& plan) {
    const char code[3] = {field.code[0], field.code[1], 0};
    for (const ZCQuery* query : plan.objects) {
        const ZCQuery::Item* item = query->find_item(code);
        if (item == nullptr) return ZC_ERR_NO_OBJECT;
        const auto type = static_cast<uint8_t>(item->type);
        if (type > field.type) {
            field.type = type;
            field.width = zc_update_width(type);
            if (item->mask != -1) field.mask = true;
        }
    }
    if (!integer_type(field.type)) field.mask = false;
    return 0;
}

}  // namespace

uint8_t zc_update_width(uint8_t type) {
    switch (type) {
        case ZC_UPDATE_BYTE: return 1;
        case ZC_UPDATE_SHORT: return 2;
        case ZC_UPDATE_INT: return 4;
        case ZC_UPDATE_DOUBLE: return 8;
        default: return 0;
    }
}

int zc_plan_field_update(uint16_t flags, const char* codes, int count, ZCObject* const* objects,
                         ZCUpdatePlan& plan) {
    plan.flags = flags;
    plan.objects.reserve(static_cast<size_t>(count));
    int rc = check_objects(count, objects, plan);
    if (rc == 0) rc = split_codes(codes, plan);
    for (size_t f = 0; rc == 0 && f < plan.fields.size(); ++f)
        rc = choose_descriptor(plan.fields[f], plan);
    return rc;
}
