/*
 * Builds a class layout one field at a time. add_field refuses a taken code, a full class or a
 * field outside the area caps. place then appends a long text to its indexed list, or a field to
 * its area, growing that area to the field's end. Every two-letter code maps through a 65536-entry
 * table to the field's index, so a lookup is one array read.
 */
#include "schema/zc_class.h"

#include <algorithm>

ZCClass::ZCClass(int32_t version, std::string_view name, uint8_t kind)
    : kind_(kind), version_(version), name_(name), code_table_(65536, kNoField) {}

void ZCClass::set_charset(std::string_view charset) {
    charset_ = std::string(charset);
    double_byte_ = charset.size() >= 2 && charset[0] == 'G' && charset[1] == 'B';
}

bool ZCClass::layout_fits(const ZCField& field, bool assign_offset) const {
    if (field.width() < 0)
        return false;
    if (field.is_long_text())
        return field.area() == 1;
    // With assign_offset the field starts at the area's current size: an area of 100 bytes and a
    // field spanning 8 bytes give end 108, which must stay within 65536.
    int64_t offset = assign_offset ? area_sizes_[field.area()] : field.offset();
    if (offset < 0)
        return false;
    int64_t end = offset + (field.end() - field.offset());
    return end <= kMaxAreaSize;
}

// Steps of add_field after the checks: long-text index or area placement,
// then the area grows to the field's end.
void ZCClass::place(ZCField& field, bool assign_offset) {
    if (field.is_long_text()) {
        field.offset_ = static_cast<int32_t>(long_texts_.size());
        long_texts_.push_back(&field);
        return;
    }
    int32_t& size = area_sizes_[field.area()];
    if (assign_offset)
        field.offset_ = size;
    areas_[field.area()].push_back(&field);
    // The max keeps the size when a field placed at a received offset ends before the area's
    // current end.
    size = static_cast<int32_t>(std::max<int64_t>(size, field.end()));
}

bool ZCClass::add_field(std::unique_ptr<ZCField>& field, bool assign_offset) {
    if (!field || fields_.size() >= kMaxFields)
        return false;
    if (code_table_[field->code16()] != kNoField)
        return false;
    if (!layout_fits(*field, assign_offset))
        return false;
    // Taken before the push, so it equals the field's position; at most 254, never the free mark.
    uint8_t index = static_cast<uint8_t>(fields_.size());
    place(*field, assign_offset);
    code_table_[field->code16()] = index;
    fields_.push_back(std::move(field));
    return true;
}

const ZCField* ZCClass::find_field(const char* code) const {
    return find_field(code ? std::string_view(code) : std::string_view());
}

const ZCField* ZCClass::find_field(std::string_view code) const {
    if (code.size() > 2)
        return nullptr;
    uint8_t index = code_table_[ZCField::code16_of(code)];
    return index == kNoField ? nullptr : fields_[index].get();
}

std::unique_ptr<ZCClass> ZCClass::clone(std::string_view name, uint8_t kind) const {
    auto copy = std::make_unique<ZCClass>(version_, name, kind);
    copy->set_charset(charset_);
    for (const auto& field : fields_) {
        auto twin = std::make_unique<ZCField>(*field);
        copy->add_field(twin, false);
    }
    return copy;
}

const std::vector<const ZCField*>& ZCClass::area_fields(int area) const {
    static const std::vector<const ZCField*> none;
    return (area >= 0 && area <= 2) ? areas_[area] : none;
}

int32_t ZCClass::area_size(int area) const {
    return (area >= 0 && area <= 2) ? area_sizes_[area] : 0;
}
