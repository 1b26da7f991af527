// Column definitions, layout and the name index.
#include "table/zc_columns.h"

#include <cstring>
#include <new>

namespace zc {

// Reads at most the first four characters and shifts each one in after the last, so shorter names
// give smaller keys: "id" gives 0x4944. A null name gives 0. Names that agree in their first four
// characters, ignoring case, share a key.
uint32_t column_name_key(const char* name) {
    uint32_t key = 0;
    for (int i = 0; name && i < 4 && name[i]; ++i) {
        auto c = static_cast<uint8_t>(name[i]);
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        key = key << 8 | c;
    }
    return key;
}

namespace {
// Zeroes the whole buffer first and copies at most 31 bytes, so the name always ends in a zero;
// longer names are cut short and a null name stays empty.
void copy_name(char (&dst)[32], const char* src) {
    std::memset(dst, 0, sizeof dst);
    if (src) std::strncpy(dst, src, sizeof dst - 1);
}
}  // namespace

void ZCColumns::set_name(const char* name) { copy_name(name_, name); }

ZCColumnDef* ZCColumns::add_column(const char* name, int type, int length, int mask, const char* text_a,
                                   const char* expression) {
    // The type code must be checked before make_column_shape sees it; an out-of-range code adds
    // nothing and changes no state.
    if (type < 0 || type > VALUE_VARIANT) return nullptr;
    try {
        ZCColumnDef def;
        copy_name(def.name, name);
        if (text_a) def.text_a = text_a, def.has_text_a = true;
        if (expression) def.expression = expression, def.has_expression = true;
        const ZCColumnShape shape = make_column_shape(type, length, mask != 0);
        def.type = shape.type;
        def.length = shape.length;
        def.mask = shape.mask ? 1 : 0;
        def.name_key = column_name_key(def.name);
        // Room first, so nothing below can fail half way.
        defs_.reserve(defs_.size() + 1);
        cells_.reserve(cells_.size() + 2);
        // The bucket is chosen by the key's low six bits (kBuckets is 64). For example, 0x4944 &
        // 63 gives bucket 4.
        index_[def.name_key & (kBuckets - 1)].reserve(index_[def.name_key & (kBuckets - 1)].size() + 1);
        // Cell 0 is created with the first column and holds every fixed-width value, so
        // variable-width columns take cells 1 and up. The reserve of two covers this cell and one
        // variable cell.
        if (cells_.empty()) cells_.push_back(ZCCell{});
        if (is_variable(shape)) {
            def.cell = static_cast<uint32_t>(cells_.size());
            // A variable cell's template starts empty with a 2-byte header, which is
            // binary_header_size(0). Type 0 is stored as kind 255.
            cells_.push_back(ZCCell{0, 2, static_cast<uint8_t>(type == VALUE_NULL ? 255 : type), 0, nullptr});
        } else {
            // Fixed columns are placed at the running end of cell 0: if the first fixed column is
            // 4 bytes wide, the next starts at offset 4.
            def.offset = cells_[0].length;
            cells_[0].length += static_cast<uint32_t>(fixed_cell_width(shape));
        }
        defs_.push_back(std::move(def));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ZCColumnDef& added = defs_.back();
    ++column_count_;
    const int index = static_cast<int>(column_count_ - 1);
    auto& bucket = index_[added.name_key & (kBuckets - 1)];
    // For a repeated key, only the first column that has it is indexed, so find returns the
    // earliest one. Later columns with that key can be reached only by position.
    if (find_key(added.name_key) < 0) bucket.emplace_back(added.name_key, index);
    // The bitmap has one bit per column, rounded up to whole bytes: 9 columns need 2 bytes.
    cells_[0].header = static_cast<uint16_t>((column_count_ + 7) / 8);
    cell_count_ = static_cast<uint32_t>(cells_.size());
    template_size_ = cell_count_ * static_cast<uint32_t>(sizeof(ZCCell));
    // The signature is summed with wraparound modulo 2^32. Because each term is multiplied by the
    // column count, the same columns added in a different order give a different signature.
    signature_ += ((added.mask + 2u * added.type) * 128u + added.length) * 65536u + column_count_ * added.name_key;
    return &added;
}

ZCColumnDef* ZCColumns::add_like(const ZCColumnDef& def) {
    ZCColumnDef* added = add_column(def.name, def.type, static_cast<int>(def.length), def.mask,
                                    def.has_text_a ? def.text_a.c_str() : nullptr,
                                    def.has_expression ? def.expression.c_str() : nullptr);
    return added;
}

// Leaves the set's own name alone. Emptying cells_ makes the next add_column create cell 0 again.
void ZCColumns::remove_all() {
    defs_.clear();
    cells_.clear();
    for (auto& bucket : index_) bucket.clear();
    column_count_ = cell_count_ = template_size_ = signature_ = 0;
}

bool ZCColumns::redefine_column(int index, int type, int length) {
    if (index < 0 || static_cast<uint32_t>(index) >= column_count_) return false;
    defs_[static_cast<size_t>(index)].type = static_cast<uint8_t>(type);
    // A negative length is stored as 0. relayout then reshapes every column and rebuilds offsets,
    // cells, index and signature.
    defs_[static_cast<size_t>(index)].length = static_cast<uint32_t>(length < 0 ? 0 : length);
    relayout();
    return true;
}

void ZCColumns::relayout() {
    std::vector<ZCColumnDef> old;
    // The definitions are moved out before remove_all so they survive to be added again. When this
    // function returns, pointers that add_column or def gave out earlier no longer point into the
    // set.
    old.swap(defs_);
    remove_all();
    for (const ZCColumnDef& d : old) add_like(d);
}

const ZCColumnDef* ZCColumns::def(int index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= column_count_) return nullptr;
    return &defs_[static_cast<size_t>(index)];
}

int ZCColumns::find_key(uint32_t key) const {
    // Only the key's bucket is scanned, and the first matching entry wins.
    for (const auto& [k, i] : index_[key & (kBuckets - 1)])
        if (k == key) return i;
    return -1;
}

// Matching uses only the case-folded first four characters, so "amount" finds a column named
// "AMOUNT_DUE".
int ZCColumns::find(const char* name) const { return find_key(column_name_key(name)); }

}  // namespace zc
