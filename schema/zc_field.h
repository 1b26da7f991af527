// ZCField: one field of a class as the server describes it: a code (only
// its first two characters take part in lookups), a type, the byte area
// that holds it, an offset and a width. Widths are normalised by type when
// the record is built, so a field's bytes never depend on the width a
// server claims for a fixed-size type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ZCField {
public:
    // Field types (a 32-bit number on the wire; 12 and above are carried
    // as received). Not to be confused with the table protocol's value types.
    static constexpr int32_t kNull = 0;
    static constexpr int32_t kByte = 1;
    static constexpr int32_t kShort = 2;
    static constexpr int32_t kInt = 3;
    static constexpr int32_t kFloat = 4;
    static constexpr int32_t kChar = 5;      // fixed text, zero-padded
    static constexpr int32_t kVarchar = 6;   // long text, outside the areas
    static constexpr int32_t kDouble = 7;
    static constexpr int32_t kBool = 8;
    static constexpr int32_t kTime = 9;      // handled exactly like kInt
    static constexpr int32_t kBinary = 10;
    static constexpr int32_t kDatetime = 11;

    static constexpr int32_t kMaxTextWidth = 60;    // kChar, kBinary
    static constexpr int32_t kMaxLongText = 1024;   // kVarchar
    static constexpr size_t kMaxCodeLength = 60;    // code and long name

    // Everything as received; the area becomes 1 unless it is 0, 1 or 2,
    // the width is normalised by type, texts longer than 60 characters
    // (code, long name) are cut, empty default/extra texts mean "none".
    ZCField(std::string_view code, std::string_view long_name, int32_t area, int32_t type,
            int32_t offset, int32_t width, bool flag_a, int8_t editable, int8_t flag_c,
            std::string_view default_text, std::string_view extra_text);

    // Lookup key of a code: first byte * 256 + second byte (unsigned; a
    // missing character counts 0). Only the first two characters count.
    static int32_t code16_of(std::string_view code);
    // Width a field of `type` occupies when `received` was sent.
    static int32_t normalised_width(int32_t type, int32_t received);
    static bool is_numeric_type(int32_t type);

    const std::string& code() const { return code_; }
    const std::string& long_name() const { return long_name_; }
    int32_t area() const { return area_; }
    int32_t type() const { return type_; }
    // Byte offset in the area; for kVarchar the long-text index.
    int32_t offset() const { return offset_; }
    int32_t width() const { return width_; }
    bool flag_a() const { return flag_a_; }
    uint8_t editable() const { return editable_; }
    uint8_t flag_c() const { return flag_c_; }
    bool numeric() const { return numeric_; }
    // Empty when the field has none.
    const std::string& default_text() const { return default_text_; }
    const std::string& extra_text() const { return extra_text_; }
    int32_t code16() const { return code16_; }

    bool is_long_text() const { return type_ == kVarchar; }
    // True when the field's code is exactly these two characters.
    bool is(const char (&two)[3]) const { return code16_ == code16_of(two); }
    // End of the field in its area: offset + width, plus one byte after a
    // kChar field for a terminator. Wide enough not to overflow.
    int64_t end() const;

private:
    friend class ZCClass;  // places fields (offset) and numbers long texts
    std::string code_;
    std::string long_name_;
    int32_t area_ = 1;
    int32_t type_ = 0;
    int32_t offset_ = 0;
    int32_t width_ = 0;
    bool flag_a_ = false;
    uint8_t editable_ = 0;
    uint8_t flag_c_ = 0;
    bool numeric_ = true;
    std::string default_text_;
    std::string extra_text_;
    int32_t code16_ = 0;
};
