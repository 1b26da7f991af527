// The column set of a table: definitions in column order, the cell
// templates every new row copies, a name index and the layout signature.
//
// Fixed-width values of a row sit side by side in cell 0, followed by the
// presence bitmap (bit i for column i, least significant bit first); every
// variable-width column has a cell of its own. Two column sets built with
// the same columns in the same order have equal signatures, which lets rows
// move between them as raw bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "table/zc_value_types.h"

namespace zc {

struct ZCColumnDef {
    char name[32] = {};  // first member: zc2_column_name hands out its address
    uint8_t type = VALUE_NULL;
    uint32_t length = 0;  // recorded width; 0 for variable-width columns
    uint8_t mask = 0;
    std::string text_a;      // optional sixth argument of zc2_add_column
    bool has_text_a = false;
    std::string expression;  // optional seventh argument, sent as "Expr"
    bool has_expression = false;
    uint32_t cell = 0;    // 0 for fixed-width columns
    uint32_t offset = 0;  // offset inside cell 0 (fixed-width columns)
    uint32_t name_key = 0;

    ZCColumnShape shape() const { return ZCColumnShape{type, length, mask != 0}; }
};

struct ZCCell {
    uint32_t length = 0;  // bytes held (cell 0: the fixed part)
    uint16_t header = 0;  // cell 0: bitmap bytes; others: binary header size on the wire
    uint8_t kind = 0;     // 0 for cell 0, else the column type (255 for type 0)
    uint8_t reserved = 0;
    uint8_t* data = nullptr;
};

// Size of the MessagePack binary header a value of n bytes needs.
constexpr uint16_t binary_header_size(uint32_t n) { return n < 256 ? 2 : (n < 65536 ? 3 : 5); }

// First four characters, a-z folded to upper case, packed big-endian.
uint32_t column_name_key(const char* name);

class ZCColumns {
public:
    static constexpr size_t kBuckets = 64;

    ZCColumns() = default;
    virtual ~ZCColumns() = default;

    // The new definition, or null for a type code above 11 (or no memory).
    virtual ZCColumnDef* add_column(const char* name, int type, int length, int mask, const char* text_a,
                                    const char* expression);
    // Gives a column a new type and length and lays the set out again.
    virtual bool redefine_column(int index, int type, int length);
    // Removes every column and adds them again in order.
    virtual void relayout();

    // Adds a copy of a definition with all its attributes.
    ZCColumnDef* add_like(const ZCColumnDef& def);
    void remove_all();

    uint32_t column_count() const { return column_count_; }
    uint32_t cell_count() const { return cell_count_; }
    uint32_t signature() const { return signature_; }
    uint32_t fixed_size() const { return cells_.empty() ? 0 : cells_[0].length; }
    uint32_t bitmap_size() const { return cells_.empty() ? 0 : cells_[0].header; }
    const std::vector<ZCColumnDef>& defs() const { return defs_; }
    const ZCColumnDef* def(int index) const;
    const std::vector<ZCCell>& templates() const { return cells_; }
    // Index of the column entered under the name's key, or -1.
    int find(const char* name) const;
    int find_key(uint32_t key) const;
    const char* name() const { return name_; }
    void set_name(const char* name);

private:
    uint32_t column_count_ = 0;
    uint32_t cell_count_ = 0;
    uint32_t template_size_ = 0;
    uint32_t signature_ = 0;
    char name_[32] = {};
    std::vector<ZCColumnDef> defs_;
    std::vector<ZCCell> cells_;
    std::array<std::vector<std::pair<uint32_t, int>>, kBuckets> index_;
};

}  // namespace zc
