// ZCQuery: free field values keyed by two-letter codes.
#include "schema/zc_query.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "schema/zc_field_convert.h"

namespace {

// Type tags kept in Item::type; a fresh item's tag 0 matches none of them, so it reads as 0 or an
// empty text.
enum : int8_t { kByte = 1, kShort = 2, kInt = 3, kFloat = 4, kText = 6, kDouble = 7,
                kBool = 8, kTime = 9, kBinary = 10, kDateTime = 11 };

}  // namespace

ZCQuery::ZCQuery(int32_t point_id) : ZCAbstractObject("Query"), point_id_(point_id) {}

// A name query carries ID -1 and at most kMaxNameLength characters of the name.
ZCQuery::ZCQuery(std::string_view point_name)
    : ZCAbstractObject("Query"), point_id_(-1),
      point_name_(point_name.substr(0, kMaxNameLength)) {}

// The key is the first two bytes read as one big-endian number: "PN" gives 0x50 * 256 + 0x4E =
// 0x504E. A one-letter code pairs with its terminator, and null or empty gives 0, so those two
// share one item.
uint16_t ZCQuery::field_code(const char* code) {
    if (code == nullptr || code[0] == '\0') return 0;
    auto first = static_cast<unsigned char>(code[0]);
    auto second = static_cast<unsigned char>(code[1]);
    return static_cast<uint16_t>(first * 256 + second);
}

const ZCQuery::Item* ZCQuery::find_item(const char* code) const {
    auto it = items_.find(field_code(code));
    return it == items_.end() ? nullptr : &it->second;
}

// status is written only when the code is missing; a found item leaves it as the caller set it.
int32_t ZCQuery::get_int(const char* code, int32_t* status) const {
    const Item* item = find_item(code);
    if (item == nullptr) {
        if (status != nullptr) *status = -1;
        return 0;
    }
    switch (item->type) {
    // Narrow types are stored unsigned and sign-extended here: set_byte with 200 reads back as
    // -56.
    case kByte: case kBool: return static_cast<int8_t>(item->integer);
    case kShort: return static_cast<int16_t>(item->integer);
    case kInt: case kTime: case kDateTime:
        return static_cast<int32_t>(static_cast<uint32_t>(item->integer));
    // A float item is narrowed to float before truncation, so the float's value is truncated, not
    // the wider double's.
    case kFloat: return ZCFieldConvert::trunc32(static_cast<float>(item->real));
    case kDouble: return ZCFieldConvert::trunc32(item->real);
    default: return 0;
    }
}

double ZCQuery::get_double(const char* code, int32_t* status) const {
    const Item* item = find_item(code);
    if (item == nullptr) {
        if (status != nullptr) *status = -1;
        return 0.0;
    }
    switch (item->type) {
    case kByte: case kBool: return static_cast<int8_t>(item->integer);
    case kShort: return static_cast<int16_t>(item->integer);
    case kInt: case kTime: return static_cast<int32_t>(static_cast<uint32_t>(item->integer));
    case kFloat: return static_cast<float>(item->real);
    case kDouble: return item->real;
    // A date-time is the stored 64-bit count converted to double.
    case kDateTime: return static_cast<double>(item->integer);
    default: return 0.0;
    }
}

// Numbers are bounded by the caller's length like texts are: a numeric text
// wider than the buffer is cut instead of written past its end.
int32_t ZCQuery::get_string(const char* code, char* buffer, int32_t length) const {
    if (buffer == nullptr || length <= 0) return -1;
    // The buffer is emptied first, so a missing code leaves an empty string along with -1.
    buffer[0] = '\0';
    const Item* item = find_item(code);
    if (item == nullptr) return -1;
    const auto n = static_cast<size_t>(length);
    switch (item->type) {
    case kByte: case kBool:
        std::snprintf(buffer, n, "%d", static_cast<int>(static_cast<int8_t>(item->integer)));
        break;
    case kShort:
        std::snprintf(buffer, n, "%d", static_cast<int>(static_cast<int16_t>(item->integer)));
        break;
    case kInt: case kTime:
        // get_int does the signed conversion of the 32-bit value.
        std::snprintf(buffer, n, "%d", get_int(code, nullptr));
        break;
    case kFloat:
        std::snprintf(buffer, n, "%s", ZCFieldConvert::format_g8(item->real).c_str());
        break;
    case kDouble:
        std::snprintf(buffer, n, "%s", ZCFieldConvert::format_g13(item->real).c_str());
        break;
    case kDateTime:
        std::snprintf(buffer, n, "%" PRId64, item->integer);
        break;
    case kText: case kBinary:
        if (item->text) std::snprintf(buffer, n, "%s", item->text->c_str());
        break;
    default:
        break;
    }
    // Any found item returns 0, even an untyped one whose buffer stays empty.
    return 0;
}

ZCQuery::Item& ZCQuery::fresh_item(const char* code) {
    // operator[] inserts the item when it is absent; an existing item drops its old text, so a
    // retyped item keeps none of it.
    Item& item = items_[field_code(code)];  // a new item: type 0, mask -1, value 0
    item.text.reset();
    item.type = 0;
    return item;
}

void ZCQuery::set_byte(const char* code, int32_t value, int32_t mask) {
    Item& item = fresh_item(code);
    item.integer = static_cast<uint8_t>(value);
    item.type = kByte;
    item.mask = mask;
}

void ZCQuery::set_short(const char* code, int32_t value, int32_t mask) {
    Item& item = fresh_item(code);
    item.integer = static_cast<uint16_t>(value);
    item.type = kShort;
    item.mask = mask;
}

void ZCQuery::set_int(const char* code, int32_t value, int32_t mask) {
    Item& item = fresh_item(code);
    // Held as the unsigned 32-bit pattern; readers cast it back, so negatives round-trip.
    item.integer = static_cast<uint32_t>(value);
    item.type = kInt;
    item.mask = mask;
}

void ZCQuery::set_double(const char* code, double value) {
    Item& item = fresh_item(code);
    item.real = value;
    item.type = kDouble;
    // Doubles and texts always take mask -1, unlike the integer setters.
    item.mask = -1;
}

// A null text is kept as "no text": it reads back as an empty string.
void ZCQuery::set_string(const char* code, const char* text) {
    Item& item = fresh_item(code);
    if (text != nullptr) item.text.emplace(text);
    item.type = kText;
    item.mask = -1;
}
