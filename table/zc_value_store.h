// Storing (binding) a value into the cell of one column, converting it to the
// column's declared type.
//
// A store writes the new stored form and tells the caller what became of the
// column's presence bit:
//   Stored    - the value is there; set the presence bit.
//   Cleared   - the value was cleared (fixed bytes zeroed, variable cell
//               emptied); clear the presence bit.
//   Unchanged - nothing was stored (the conversion has no form in this
//               column); leave bytes and presence bit as they were.
//   NoMemory  - the variable cell could not take the new bytes; it is as it
//               was, and so is the presence bit.
//
// Where the bytes go (ZCCellOut):
//   - a fixed-width column: `fixed`, the column's whole width inside the row
//     (value, then mask; a fixed string's terminating zero), written in place.
//     Parts a store does not mention stay as they were (a float store into a
//     masked integer column leaves the mask).
//   - a variable column (type 0, variant, string/binary of declared length 0):
//     `var`, whose assign() replaces the whole content.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "table/zc_value_types.h"

namespace zc {

enum class StoreOutcome { Stored, Cleared, Unchanged, NoMemory };

// The owner of a variable cell (a table's row, a vector, ...).
class ZCVarCell {
public:
    // Makes the content exactly `head` followed by `body` (either may be
    // empty; an empty pair empties the cell). `body` may point into the
    // current content, so copy before releasing it. The owner keeps one zero
    // byte after the content (a string cell's text is then terminated; an
    // emptied string cell holds a one-byte empty text). Returns false when
    // memory runs out, leaving the cell as it was.
    virtual bool assign(std::span<const uint8_t> head, std::span<const uint8_t> body) = 0;

protected:
    ~ZCVarCell() = default;
};

struct ZCCellOut {
    std::span<uint8_t> fixed;  // fixed-width column: its bytes in the row
    ZCVarCell* var = nullptr;  // variable column
};

// Integer v of kind 1 (bool) .. 5 (int64); the mask follows the value in a
// masked integer column.
StoreOutcome store_int(const ZCColumnShape& col, ZCCellOut out, int64_t v, int kind, int64_t mask);

// Floating x of kind 6 (float, already widened), 7 (double), 8 (datetime).
// Integer targets: truncated in range, else 0x80000000 (int64:
// 0x8000000000000000). No mask is written.
StoreOutcome store_floating(const ZCColumnShape& col, ZCCellOut out, double x, int kind);

// Text s of n bytes (n < 0: strlen(s)); a null s clears the value.
StoreOutcome store_text(const ZCColumnShape& col, ZCCellOut out, const char* s, int64_t n = -1);

// Raw bytes; a null pointer clears the value. A negative count stores
// nothing (Unchanged): it can only be a caller's mistake and must not become
// a huge copy. Otherwise the presence bit is set in every case, even when a
// fixed number column keeps its bytes because n is not its width.
StoreOutcome store_bytes(const ZCColumnShape& col, ZCCellOut out, const void* data, int64_t n);

// A TypedValue: null or type 0 clears; 1-5 integers with mask -1; 6-8
// floating; 9 text with the record's length; 10 and 11 raw bytes; 12 and
// above store nothing.
StoreOutcome store_value(const ZCColumnShape& col, ZCCellOut out, const TypedValue* v);

// Clears the value: fixed bytes (value and mask) zeroed, variable cell emptied.
StoreOutcome clear_value(const ZCColumnShape& col, ZCCellOut out);

// A variable cell held in a vector: its content is exactly the vector's bytes
// (the terminating zero of the table's cells is not kept in it).
class ZCVectorCell final : public ZCVarCell {
public:
    explicit ZCVectorCell(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool assign(std::span<const uint8_t> head, std::span<const uint8_t> body) override;

private:
    std::vector<uint8_t>& bytes_;
};

// The same stores on a cell kept in a vector: for a fixed column the vector
// is the column's bytes (grown with zeros to the fixed width when shorter);
// for a variable column it is the content, replaced by the new one.
StoreOutcome store_int(const ZCColumnShape& col, std::vector<uint8_t>& cell, int64_t v, int kind, int64_t mask);
StoreOutcome store_floating(const ZCColumnShape& col, std::vector<uint8_t>& cell, double x, int kind);
StoreOutcome store_text(const ZCColumnShape& col, std::vector<uint8_t>& cell, const char* s, int64_t n = -1);
StoreOutcome store_bytes(const ZCColumnShape& col, std::vector<uint8_t>& cell, const void* data, int64_t n);
StoreOutcome store_value(const ZCColumnShape& col, std::vector<uint8_t>& cell, const TypedValue* v);

// Internal to the store files: checks that `out` fits the column and places
// bytes into it.
namespace store_detail {
// Integer store with an optional mask (null: the mask bytes are left alone).
StoreOutcome store_integer(const ZCColumnShape& col, ZCCellOut out, int64_t v, int kind, const int64_t* mask);
bool fits(const ZCColumnShape& col, const ZCCellOut& out);
// A fixed string or binary column: the first min(declared length, n) bytes,
// zeros for the rest of its width.
void place_fixed_bytes(const ZCColumnShape& col, std::span<uint8_t> fixed, std::span<const uint8_t> bytes);
// Replaces a variable cell's content.
StoreOutcome assign(ZCVarCell& var, std::span<const uint8_t> head, std::span<const uint8_t> body);
// Text placed into a string column: fixed columns at most their declared
// length, zero-padded; variable cells the whole text.
StoreOutcome place_text(const ZCColumnShape& col, ZCCellOut out, std::span<const uint8_t> text);
}  // namespace store_detail

}  // namespace zc
