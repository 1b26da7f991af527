/*
 * Copies the type name into a fixed buffer and hashes it with djb2, each byte added as a signed
 * value.
 */
#include "schema/zc_abstract_object.h"

#include <cstring>

ZCAbstractObject::ZCAbstractObject(std::string_view type_name) {
    // Longer names are cut to 63 bytes, leaving room for the terminator; the hash covers only
    // these.
    std::string_view kept = type_name.substr(0, kTypeNameCapacity - 1);
    std::memcpy(type_name_, kept.data(), kept.size());
    type_name_[kept.size()] = '\0';
    type_name_hash_ = hash_type_name(kept);
}

ZCAbstractObject::~ZCAbstractObject() = default;

int32_t ZCAbstractObject::hash_type_name(std::string_view name) {
    uint32_t h = 5381;
    for (char c : name)
        h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return static_cast<int32_t>(h & 0x7FFFFFFFu);
}
