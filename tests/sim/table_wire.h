// Hand-made MessagePack for pinning the simulator's table service: a writer
// that lays requests out item by item, and a reader that takes a response
// apart into its header, columns and rows. Neither shares code with the
// library's or the simulator's table code.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "raw_client.h"

namespace tw {

using rawc::Bytes;

struct Writer {
    Bytes b;
    Writer& raw(const Bytes& more);
    Writer& map(uint32_t n);
    Writer& array(uint32_t n);
    Writer& str(const std::string& s);
    Writer& integer(int64_t v);  // shortest form
    Writer& nil() { return byte(0xc0); }
    Writer& byte(uint8_t v);
    Writer& i32_key(int32_t v);  // d2 and 4 bytes
    // A column map: Name, Type, Length, Offset.
    Writer& column(const std::string& name, int type, int length, int offset);
    // "Indexes" with 32-bit keys, or with text keys.
    Writer& int_keys(const std::vector<int32_t>& ids);
    Writer& text_keys(const std::vector<std::string>& keys);
    // A filter map: L, O, R, Or.
    Writer& filter(const std::string& name, int op, const std::string& value, int relation);
};

// One decoded item.
struct Item {
    enum Kind { Nil, Bool, Int, Real, Str, Bin, Ext, Array, Map } kind = Nil;
    int64_t i = 0;
    double d = 0;
    std::string s;  // Str, Bin, Ext payload
    int8_t ext_type = 0;
    std::vector<Item> items;  // Array: elements; Map: key, value, key, value ...
};

// Reads items front to back; a truncated or unknown item sets `bad`.
struct Reader {
    const Bytes& b;
    size_t at = 0;
    bool bad = false;
    Item next();
    bool done() const { return at == b.size(); }
};

// A cell as the test reads it back.
using Cell = std::variant<std::monostate, int64_t, double, std::string>;

struct Response {
    std::map<std::string, Item> options;
    struct Column {
        std::string name;
        int type = 0;
        int length = 0;
        int offset = 0;
    };
    std::vector<Column> columns;
    bool has_columns = false;
    std::vector<size_t> batches;  // rows per batch
    std::vector<std::vector<Cell>> rows;
    bool ended = false;  // the nil end marker came and nothing followed
    bool bad = false;

    int64_t errno_() const;
    std::string error() const;
    // Column index by name, or -1.
    int column(const std::string& name) const;
};

// Takes a whole response message apart (rows decoded by their columns'
// types: fixed values at their offsets, variable values after cell 0).
Response parse_response(const Bytes& message);

}  // namespace tw
