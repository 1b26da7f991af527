/*
 * Stores a scheme's classes: add_class takes ownership in the vector and records the raw pointer
 * in the kind slot and the name map, which the two lookups read back.
 */
#include "schema/zc_scheme.h"

ZCScheme::ZCScheme(int32_t version, std::string_view charset)
    : version_(version), charset_(charset) {}

bool ZCScheme::add_class(std::unique_ptr<ZCClass>& cls, int position) {
    if (!cls)
        return false;
    // The charset is set before the refusal check, so a refused class goes back to the caller
    // already carrying it.
    cls->set_charset(charset_);
    if (by_kind_[cls->kind()] || by_name_.count(cls->name()))
        return false;
    // The pointer is taken before the move, because the move empties cls.
    const ZCClass* raw = cls.get();
    // With 3 classes, position 1 inserts as the second class, while 3 or -1 appends.
    if (position < 0 || static_cast<size_t>(position) >= classes_.size())
        classes_.push_back(std::move(cls));
    else
        classes_.insert(classes_.begin() + position, std::move(cls));
    by_kind_[raw->kind()] = raw;
    by_name_.emplace(raw->name(), raw);
    return true;
}

const ZCClass* ZCScheme::class_of_kind(int kind) const {
    return by_kind_[static_cast<size_t>(kind & 0xFF)];
}

const ZCClass* ZCScheme::class_by_name(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}
