// ZCQuery: one point, named by id or by name, with field values to be
// written to it, each with an optional bit mask. A query has no class: any
// field code is accepted, keyed by its first two characters, and each value
// keeps the type of the setter that stored it (the field-type numbering:
// 1 byte, 2 short, 3 int, 6 text, 7 double). The field update exports read
// the items back with find_item().
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "schema/zc_abstract_object.h"

class ZCQuery final : public ZCAbstractObject {
public:
    static constexpr size_t kMaxNameLength = 259;

    struct Item {
        int8_t type = 0;    // 0 for a new item
        int32_t mask = -1;  // -1: no mask
        int64_t integer = 0;               // types 1, 2, 3: the value in the low bytes
        double real = 0.0;                 // type 7
        std::optional<std::string> text;   // type 6; empty optional = null text
    };

    // By id: the name stays empty.
    explicit ZCQuery(int32_t point_id);
    // By name: the id is -1. The caller keeps the name within kMaxNameLength.
    explicit ZCQuery(std::string_view point_name);

    // First two characters as unsigned bytes: first * 256 + second (a
    // one-character code gives first * 256; null and "" give 0).
    static uint16_t field_code(const char* code);

    int32_t get_int(const char* code, int32_t* status) const override;
    double get_double(const char* code, int32_t* status) const override;
    int32_t get_string(const char* code, char* buffer, int32_t length) const override;
    void set_byte(const char* code, int32_t value, int32_t mask) override;
    void set_short(const char* code, int32_t value, int32_t mask) override;
    void set_int(const char* code, int32_t value, int32_t mask) override;
    void set_double(const char* code, double value) override;
    void set_string(const char* code, const char* text) override;

    int32_t point_id() const { return point_id_; }
    const std::string& point_name() const { return point_name_; }
    const Item* find_item(const char* code) const;
    const std::map<uint16_t, Item>& items() const { return items_; }

private:
    // The code's item, created when missing, emptied of any text, type 0.
    Item& fresh_item(const char* code);

    int32_t point_id_;
    std::string point_name_;
    std::map<uint16_t, Item> items_;
};
