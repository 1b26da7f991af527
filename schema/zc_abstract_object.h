// ZCAbstractObject: what every object handed to the application offers,
// whether it is laid out by a class (ZCObjectImpl) or is a free set of
// field values (ZCQuery): field access by a two-letter code. The exported
// accessors call these operations and nothing else, so they work on both.
#pragma once

#include <cstdint>
#include <string_view>

class ZCAbstractObject {
public:
    static constexpr size_t kTypeNameCapacity = 64;  // 63 bytes + terminator

    // Keeps at most 63 bytes of `type_name` ("Object", "Root", "Database",
    // "Query") and its hash.
    explicit ZCAbstractObject(std::string_view type_name);
    virtual ~ZCAbstractObject();
    ZCAbstractObject(const ZCAbstractObject&) = delete;
    ZCAbstractObject& operator=(const ZCAbstractObject&) = delete;

    // The field as integer / double. A missing field gives 0 and stores -1
    // into `status` when given.
    virtual int32_t get_int(const char* code, int32_t* status) const = 0;
    virtual double get_double(const char* code, int32_t* status) const = 0;
    // The field's text form into `buffer` (at most length - 1 bytes, always
    // terminated): 0, or -1 (missing field, or no room for a terminator).
    virtual int32_t get_string(const char* code, char* buffer, int32_t length) const = 0;
    virtual void set_byte(const char* code, int32_t value, int32_t mask) = 0;
    virtual void set_short(const char* code, int32_t value, int32_t mask) = 0;
    virtual void set_int(const char* code, int32_t value, int32_t mask) = 0;
    virtual void set_double(const char* code, double value) = 0;
    virtual void set_string(const char* code, const char* text) = 0;

    // The text given at construction and its hash (djb2 over signed bytes,
    // bit 31 cleared). Kept for identification only; nothing branches on it.
    const char* given_type_name() const { return type_name_; }
    int32_t type_name_hash() const { return type_name_hash_; }

    static int32_t hash_type_name(std::string_view name);

private:
    char type_name_[kTypeNameCapacity] = {};
    int32_t type_name_hash_ = 0;
};
