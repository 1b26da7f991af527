// ZCClass: the layout of one kind of object (a server entry, a database, a
// node, a point type, ...) as a list of ZCField records. The class owns its
// fields, spreads them over three byte areas (0, 1, 2) plus a list of long
// texts, and finds a field by its two-letter code. A class is filled while
// its scheme loads and not changed afterwards; objects point at it.
//
// Layout caps (a server's field records are untrusted): a field with a
// negative offset or width, or one that would end beyond kMaxAreaSize, is
// refused like a duplicate, so an area never grows past kMaxAreaSize and
// every field of a class lies inside its area.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schema/zc_field.h"

// Class kinds with a role in the library (low byte of the class id).
enum ZCClassKind : uint8_t {
    kKindRoot = 0,       // the tree's root; model for a missing database class
    kKindDatabase = 1,
    kKindIdName = 14,    // built-in "IdName": "ID" and "PN"
    kKindServer = 15,    // entries of the cluster's server list
    kKindNode = 16,
    kKindDiscard = 17,   // child-list entries that are read and dropped
    kKindPoint = 32,     // 32 + point type
};

// Point types: the "RT" field of a point; its class kind is 32 + type.
enum ZCPointType : int32_t { AX = 0, DX = 1, I2 = 2, I4 = 3, R8 = 4 };

class ZCClass {
public:
    static constexpr size_t kMaxFields = 255;      // indices 0-254
    static constexpr uint8_t kNoField = 0xFF;      // empty code-table mark
    static constexpr int32_t kMaxAreaSize = 65536; // bytes per area

    ZCClass(int32_t version, std::string_view name, uint8_t kind);
    ZCClass(const ZCClass&) = delete;
    ZCClass& operator=(const ZCClass&) = delete;

    // Stores the scheme's character set; "GB..." (byte-wise) marks a
    // double-byte class, whose char fields never end inside a pair.
    void set_charset(std::string_view charset);

    // Adds a field the class then owns; `field` is emptied on success.
    // Refused (false, `field` left with the caller): a code whose two-letter
    // key is taken, a varchar outside area 1, a full class, or a layout
    // outside the area caps. With `assign_offset` the field goes to the end
    // of its area (built-in fields); otherwise its received offset stays.
    bool add_field(std::unique_ptr<ZCField>& field, bool assign_offset);

    // Null or "" looks up key 0, one character c looks up c*256, two
    // characters their key; three or more find nothing.
    const ZCField* find_field(const char* code) const;
    const ZCField* find_field(std::string_view code) const;

    // A new class with the same version, charset and layout (every field
    // copied in order, offsets kept) under another name and kind.
    std::unique_ptr<ZCClass> clone(std::string_view name, uint8_t kind) const;

    uint8_t kind() const { return kind_; }
    int32_t version() const { return version_; }
    const std::string& name() const { return name_; }
    const std::string& charset() const { return charset_; }
    bool double_byte() const { return double_byte_; }

    // Every field, in the order added (the position is the field's index).
    const std::vector<std::unique_ptr<ZCField>>& fields() const { return fields_; }
    // Fields of area 0, 1 or 2 in the order added (never varchar); an area
    // number outside 0-2 gives an empty list.
    const std::vector<const ZCField*>& area_fields(int area) const;
    // Varchar fields by long-text index.
    const std::vector<const ZCField*>& long_text_fields() const { return long_texts_; }
    // Bytes of area 0, 1 or 2 of an object of this class (0 for others).
    int32_t area_size(int area) const;
    int32_t long_text_count() const { return static_cast<int32_t>(long_texts_.size()); }

private:
    bool layout_fits(const ZCField& field, bool assign_offset) const;
    void place(ZCField& field, bool assign_offset);

    uint8_t kind_;
    int32_t version_;
    std::string name_;
    std::string charset_;
    bool double_byte_ = false;
    std::vector<std::unique_ptr<ZCField>> fields_;
    std::vector<const ZCField*> areas_[3];
    std::vector<const ZCField*> long_texts_;
    int32_t area_sizes_[3] = {0, 0, 0};
    std::vector<uint8_t> code_table_;  // code16 -> index in fields_
};
