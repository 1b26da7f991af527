// ZCScheme: the classes one server sent, found by kind and by name. The
// scheme owns its classes; objects built on them must not outlive it (the
// registry that shares schemes between connections keeps each one until
// the process ends).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schema/zc_class.h"

class ZCScheme {
public:
    ZCScheme(int32_t version, std::string_view charset);
    ZCScheme(const ZCScheme&) = delete;
    ZCScheme& operator=(const ZCScheme&) = delete;

    // Gives the class the scheme's charset and takes it (`cls` emptied):
    // appended when `position` is negative or past the end, inserted there
    // otherwise. Refused (false, `cls` left with the caller) when its kind
    // already has a class or its name is taken.
    bool add_class(std::unique_ptr<ZCClass>& cls, int position);

    // The class of kind (kind AND 0xFF), or null.
    const ZCClass* class_of_kind(int kind) const;
    const ZCClass* class_by_name(std::string_view name) const;

    int32_t version() const { return version_; }
    const std::string& charset() const { return charset_; }
    // Received order, with the synthesised classes where they were put.
    const std::vector<std::unique_ptr<ZCClass>>& classes() const { return classes_; }

private:
    int32_t version_;
    std::string charset_;
    std::vector<std::unique_ptr<ZCClass>> classes_;
    std::map<std::string, const ZCClass*, std::less<>> by_name_;
    std::array<const ZCClass*, 256> by_kind_{};
};
