/*
 * Builds field records from the server's description, fixing the area and width and computing the
 * two-character lookup key once at construction; the static helpers serve the constructor and can
 * also be called on their own.
 */
#include "schema/zc_field.h"

namespace {

std::string cut(std::string_view text, size_t limit) {
    return std::string(text.substr(0, limit));
}

}  // namespace

// code16_ is taken from the uncut code, but only its first two characters count, so cutting never
// changes the key.
ZCField::ZCField(std::string_view code, std::string_view long_name, int32_t area, int32_t type,
                 int32_t offset, int32_t width, bool flag_a, int8_t editable, int8_t flag_c,
                 std::string_view default_text, std::string_view extra_text)
    : code_(cut(code, kMaxCodeLength)),
      long_name_(cut(long_name, kMaxCodeLength)),
      area_((area >= 0 && area <= 2) ? area : 1),
      type_(type),
      offset_(offset),
      width_(normalised_width(type, width)),
      flag_a_(flag_a),
      editable_(static_cast<uint8_t>(editable)),
      flag_c_(static_cast<uint8_t>(flag_c)),
      numeric_(is_numeric_type(type)),
      default_text_(default_text),
      extra_text_(extra_text),
      code16_(code16_of(code)) {}

int32_t ZCField::code16_of(std::string_view code) {
    int32_t first = code.size() > 0 ? static_cast<unsigned char>(code[0]) : 0;
    int32_t second = code.size() > 1 ? static_cast<unsigned char>(code[1]) : 0;
    // Example: "ID" gives 73 * 256 + 68 = 18756, "I" alone 18688, an empty code 0.
    return first * 256 + second;
}

int32_t ZCField::normalised_width(int32_t type, int32_t received) {
    // Fixed-size types ignore the received width: a kInt sent with 7 still gets 4.
    switch (type) {
    case kByte:
    case kBool:
        return 1;
    case kShort:
        return 2;
    case kInt:
    case kFloat:
    case kTime:
        return 4;
    case kDouble:
    case kDatetime:
        return 8;
    case kChar:
    case kBinary:
        // Text widths are only capped: a kChar sent as 80 becomes 60, one sent as 20 stays 20.
        return received > kMaxTextWidth ? kMaxTextWidth : received;
    case kVarchar:
        return received > kMaxLongText ? kMaxLongText : received;
    default:
        return received;  // kNull and unknown types keep what was sent
    }
}

bool ZCField::is_numeric_type(int32_t type) {
    // Everything else counts as numeric, including kNull, kDatetime and unknown types.
    return type != kChar && type != kVarchar && type != kBinary;
}

int64_t ZCField::end() const {
    int64_t end = static_cast<int64_t>(offset_) + width_;
    // Example: a kChar at offset 10 with width 60 ends at 71.
    return type_ == kChar ? end + 1 : end;
}
