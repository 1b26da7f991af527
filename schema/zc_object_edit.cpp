// Validated edits: the rules an editor applies before a field changes.
// Each returns 1 when the field changed, 0 when nothing changed and -1 when
// the change is refused.
#include <cmath>
#include <cstring>

#include "schema/zc_field_convert.h"
#include "schema/zc_object.h"

namespace {

// A null code matches no name, so a null falls through to the generic paths instead of a named
// rule.
bool code_is(const char* code, const char* two) {
    return code && std::strcmp(code, two) == 0;
}

// Bytes an edited text may not carry (they would break the server's
// comma-separated exchange): ',' and control bytes become spaces.
void blank_separators(std::string& text) {
    for (char& c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // The range starting at 0x01 leaves a 0 byte as it is; 0x7F and 0x80 are blanked as well.
        if (c == ',' || (u >= 0x01 && u <= 0x1F) || u == 0x7F || u == 0x80)
            c = ' ';
    }
}

// Holds the double that 0.0001f widens to, used as the deadband floor when KZ is not 2.
constexpr double kDeadbandMin = 9.999999747378752e-05;  // 0.0001f

}  // namespace

int32_t ZCObjectImpl::edit_text(const char* code, std::string& text) {
    if (code_is(code, "PN"))
        return -1;
    // Only "EX" keeps commas and control bytes; the blanking changes the caller's string even when
    // the edit then reports no change.
    if (!code_is(code, "EX"))
        blank_separators(text);
    char current[64] = {};
    // A field that cannot be read as text counts as unchanged, and at most 60 bytes of the current
    // text take part in the comparison.
    if (get_string(code, current, 60) != 0)
        return 0;
    if (std::strcmp(current, text.c_str()) == 0)
        return 0;
    set_string(code, text.c_str());
    return 1;
}

int32_t ZCObjectImpl::edit_int(const char* code, int32_t& value) {
    if (code_is(code, "ND") || code_is(code, "RT"))
        return -1;
    // The unsigned cast folds negatives in: -1 becomes 0xFFFFFFFF, which is above 1, so PT or DT
    // turn to 0.
    if ((code_is(code, "PT") || code_is(code, "DT")) && static_cast<uint32_t>(value) > 1)
        value = 0;
    // KZ takes 0 to 2, so 3 or -1 becomes 1; the clamped value reaches the caller through the
    // reference.
    if (code_is(code, "KZ") && static_cast<uint32_t>(value) > 2)
        value = 1;
    if (value == get_int(code, nullptr))
        return 0;
    set_int(code, value, -1);
    return 1;
}

// "BV" and "TV" keep the range ordered (a crossing moves the other end by
// 100) and pull "LL"/"HL" inside it.
int32_t ZCObjectImpl::edit_range_end(const char* code, double d) {
    bool bottom = code_is(code, "BV");
    double other = get_double(bottom ? "TV" : "BV", nullptr);
    // Example: BV set to 50 with TV at 40 crosses, so TV becomes 150 before BV is written.
    if (bottom ? d >= other : other >= d) {
        other = bottom ? d + 100 : d - 100;
        set_double(bottom ? "TV" : "BV", other);
    }
    set_double(code, d);
    double low = bottom ? d : other;
    double high = bottom ? other : d;
    if (low > get_double("LL", nullptr))
        set_double("LL", low);
    if (get_double("HL", nullptr) > high)
        set_double("HL", high);
    return 1;
}

int32_t ZCObjectImpl::edit_double(const char* code, double& value) {
    // Kinds below kKindPoint take no real value and report no change.
    if (kind_ < kKindPoint)
        return 0;
    double c = get_double(code, nullptr);
    double d = value;
    if (code_is(code, "DB") && (kind_ == 32 || kind_ == 36)) {
        if (get_int("KZ", nullptr) != 2 && value < kDeadbandMin)
            value = kDeadbandMin;
        if (std::fabs(c - value) <= 1e-5)
            return 0;
        set_double(code, value);
        return 1;
    }
    // The unclamped input is tested first, so a value within 1e-4 of the stored one ends here.
    if (std::fabs(c - d) < 1e-4)
        return 0;
    if (code_is(code, "BV") || code_is(code, "TV"))
        return edit_range_end(code, d);
    if (code_is(code, "LL") || code_is(code, "HL")) {
        // LL is raised to BV and HL lowered to TV, then tested again, since the clamp may land on
        // the stored value.
        if (code_is(code, "LL") && value < get_double("BV", nullptr))
            value = get_double("BV", nullptr);
        if (code_is(code, "HL") && value > get_double("TV", nullptr))
            value = get_double("TV", nullptr);
        if (std::fabs(c - value) < 1e-4)
            return 0;
    }
    set_double(code, value);
    return 1;
}

int32_t ZCObjectImpl::edit_field(const char* code, std::string& text) {
    const ZCField* field = locate(code);
    // Unknown codes, fields marked not editable and fields outside area 1 are refused.
    if (!field || field->editable() == 0 || field->area() != 1)
        return -1;
    switch (field->type()) {
    case ZCField::kFloat:
    case ZCField::kDouble: {
        double value = ZCFieldConvert::parse_decimal(text.c_str());
        int32_t r = edit_double(code, value);
        // On a change the caller's text is rewritten from the clamped value, so it shows what was
        // stored.
        if (r >= 1)
            text = ZCFieldConvert::format_g8(value);
        return r;
    }
    case ZCField::kChar:
    case ZCField::kVarchar:
        return edit_text(code, text);
    case ZCField::kByte:
    case ZCField::kShort:
    case ZCField::kInt:
    case ZCField::kBool:
    case ZCField::kTime: {
        int32_t value = ZCFieldConvert::parse_int10(text.c_str());
        int32_t r = edit_int(code, value);
        if (r >= 1)
            text = std::to_string(value);
        return r;
    }
    default:
        return 0;
    }
}
