// Reading the cell of one column as another type.
//
// Every reader takes the column's description and the cell's bytes in their
// stored form: for a fixed column the whole fixed width inside the row (value
// and mask, a string's terminating zero), for a variable column the cell's
// content (its length, without the zero byte kept after it), for a variant
// the tag byte first. `present` is the column's presence bit; the number
// readers do not consult it (an absent fixed value reads as its zero bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "table/zc_value_types.h"

namespace zc {

// 64-bit integer: bool bit 0, integers sign-extended (mask ignored),
// floating values truncated (out of range: 0x8000000000000000), text by the
// text forms, binary of 1/2/4/8 bytes as a signed big-endian integer; 0 else.
int64_t read_int(const ZCColumnShape& col, std::span<const uint8_t> cell);

// Double: as read_int, but floats widened, doubles as stored, text through
// strtod (a "0x" text as a hex integer), binary of 4/8 bytes as a big-endian
// single/double, of 1/2 bytes as a signed integer.
double read_double(const ZCColumnShape& col, std::span<const uint8_t> cell);

// Text: nullopt when absent or for an empty binary value ("no text");
// numbers in their text forms, a string's bytes up to its first zero, binary
// as "0x" plus hex digits up to the first zero byte, "" for type 0 and the
// variant tags 0 and 11 and above. The caller copies it where it belongs
// (a table copies it into its scratch arena and adds the terminator).
std::optional<std::string> read_text(const ZCColumnShape& col, std::span<const uint8_t> cell, bool present);

// Memory for read_value. A table passes its scratch arena (and then sets
// VALUE_FLAG_ARENA on the record); null means malloc.
class ZCValueAlloc {
public:
    virtual void* alloc(size_t n) = 0;  // null when memory runs out
protected:
    ~ZCValueAlloc() = default;
};

// A new TypedValue: type 0 when absent; else the column type or variant tag,
// length = the value's byte count (declared length of a fixed column, cell
// length of a variable one, without a variant's tag), payload the integer,
// the double (float widened) or, for codes 9-11, a fresh copy of the bytes
// followed by a zero byte (binary: subtype = first byte). Codes that carry
// no payload here (0, 12 and above) come back with length 0 and a null
// payload. Flags are 0: the caller marks arena records.
// With mem == null the record and its bytes are separate malloc blocks that
// zc2_free_value releases. Null when memory runs out (heap blocks already
// taken are released; arena memory is left to the arena).
TypedValue* read_value(const ZCColumnShape& col, std::span<const uint8_t> cell, bool present,
                       ZCValueAlloc* mem = nullptr);

// 0 when absent or the cell holds no bytes, a variant's tag, else the
// declared type.
int value_type(const ZCColumnShape& col, std::span<const uint8_t> cell, bool present);

}  // namespace zc
