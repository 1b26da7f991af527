// The checked form of a field update: which objects, by id or by name, and
// for each field code the descriptor that goes on the wire. Building it
// sends nothing, so every refusal (-10) comes before the request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZCQuery;
struct ZCObject;

// Field types a query item can carry (the schema's numbering).
enum ZCUpdateType : uint8_t {
    ZC_UPDATE_BYTE = 1,
    ZC_UPDATE_SHORT = 2,
    ZC_UPDATE_INT = 3,
    ZC_UPDATE_TEXT = 6,
    ZC_UPDATE_DOUBLE = 7,
};

struct ZCUpdateField {
    char code[2] = {0, 0};
    uint8_t type = 0;   // the largest item type seen for the code
    uint8_t width = 0;  // bytes of a value; 0 for text (length-prefixed)
    bool mask = false;  // integer values are followed by the item's mask
};

struct ZCUpdatePlan {
    uint16_t flags = 0;  // bit 0: objects go by name
    std::vector<const ZCQuery*> objects;
    std::vector<ZCUpdateField> fields;
};

// The most field codes one update carries.
constexpr size_t kZCMaxUpdateFields = 128;

// Bytes of a value of `type` in an update: 1, 2, 4, 0 (text) or 8.
uint8_t zc_update_width(uint8_t type);

// 0 with the plan filled; -10 for a null or non-query object, a missing
// name in by-name mode, a malformed code list or a missing item. May throw
// std::bad_alloc.
int zc_plan_field_update(uint16_t flags, const char* codes, int count, ZCObject* const* objects,
                         ZCUpdatePlan& plan);
