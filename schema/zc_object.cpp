/*
 * Holds a schema object's field values as raw bytes in three class-sized areas plus optional long
 * texts, and converts them to and from ints, doubles and text through ZCFieldConvert. Every
 * by-code accessor goes through locate, so a missing or misfit field reads as 0 or -1 and writes
 * to it do nothing. The ID, name and status word come from fixed positions in areas 1 and 0, and
 * the child operations here are empty defaults for objects that are not nodes.
 */
#include "schema/zc_object.h"

#include <cstring>

#include "transport/zc_bytes.h"
#include "schema/zc_field_convert.h"

using namespace zc_bytes;

namespace {

// Text conversions depend on this object's kind and on the class's double_byte setting, so both
// travel with each field.
ZCFieldConvert::Context context_of(const ZCClass& cls, uint8_t kind) {
    return ZCFieldConvert::Context{kind, cls.double_byte()};
}

}  // namespace

ZCObjectImpl::ZCObjectImpl(const ZCClass* cls, std::string_view type_name)
    : ZCAbstractObject(type_name), class_(cls), kind_(cls ? cls->kind() : 0) {
    if (!class_)
        return;  // no class, no fields: every lookup finds nothing
    // The areas and long-text slots must be sized before the defaults are applied, since
    // set_string reaches them through locate and would otherwise find every field missing.
    for (int a = 0; a < 3; ++a)
        areas_[a].assign(static_cast<size_t>(class_->area_size(a)), 0);
    long_texts_.resize(static_cast<size_t>(class_->long_text_count()));
    apply_defaults();
    // This is set after the defaults so it wins over any default on "RT": kind 15 gives 15, and
    // kind 16 gives 0.
    set_int("RT", kind_ & 0xF, -1);
    if (areas_[0].size() >= 6)
        store16(areas_[0].data() + 4, 0x8000);
    const ZCField* pn = class_->find_field("PN");
    // The name is cached only for a fixed-width area-1 "PN"; otherwise name_width_ stays 0 and
    // name() returns an empty string.
    if (pn && pn->area() == 1 && !pn->is_long_text()) {
        name_offset_ = static_cast<uint16_t>(pn->offset());
        name_width_ = static_cast<uint16_t>(pn->width());
    }
    const ZCField* ct = class_->find_field("CT");
    if (ct && ct->area() == 1 && !ct->is_long_text())
        ct_offset_ = ct->offset();
}

ZCObjectImpl::~ZCObjectImpl() = default;

void ZCObjectImpl::apply_defaults() {
    // Only area-1 fields with a non-empty default text are set, each through its text form.
    for (const ZCField* field : class_->area_fields(1))
        if (!field->default_text().empty())
            set_string(field->code().c_str(), field->default_text().c_str());
}

// A field that the class knows but that would not lie inside this object's
// storage (a class changed after the object was built) counts as missing.
const ZCField* ZCObjectImpl::locate(const char* code) const {
    const ZCField* field = class_ ? class_->find_field(code) : nullptr;
    if (!field)
        return nullptr;
    if (field->is_long_text())
        return static_cast<size_t>(field->offset()) < long_texts_.size() ? field : nullptr;
    return field->end() <= static_cast<int64_t>(areas_[field->area()].size()) ? field : nullptr;
}

const uint8_t* ZCObjectImpl::field_bytes(const ZCField& field) const {
    return areas_[field.area()].data() + field.offset();
}

uint8_t* ZCObjectImpl::field_bytes(const ZCField& field) {
    return areas_[field.area()].data() + field.offset();
}

int32_t ZCObjectImpl::get_int(const char* code, int32_t* status) const {
    const ZCField* field = locate(code);
    // A missing field overwrites *status with -1 and reads as 0, while a present one only ORs bits
    // in, so callers must start status at 0.
    if (!field) {
        if (status)
            *status = -1;
        return 0;
    }
    if (status && field->area() == 0)
        *status |= status_word() & 0xC300;
    // A long-text field reads as 0 here; its text is reachable only through get_string.
    return field->is_long_text() ? 0 : ZCFieldConvert::to_int(*field, field_bytes(*field));
}

double ZCObjectImpl::get_double(const char* code, int32_t* status) const {
    const ZCField* field = locate(code);
    if (!field) {
        if (status)
            *status = -1;
        return 0.0;
    }
    if (status && field->area() == 0)
        *status |= status_word() & 0xC300;
    return field->is_long_text() ? 0.0 : ZCFieldConvert::to_double(*field, field_bytes(*field));
}

int32_t ZCObjectImpl::get_string(const char* code, char* buffer, int32_t length) const {
    const ZCField* field = locate(code);
    if (!field || !buffer || length < 1)
        return -1;
    std::string text;
    if (field->is_long_text()) {
        const char* held = long_text(field->offset());
        text = held ? held : "";
    } else {
        text = ZCFieldConvert::to_text(*field, field_bytes(*field), context_of(*class_, kind_));
    }
    // A text longer than the buffer is cut to length - 1 bytes and the call still returns 0:
    // length 5 with "ABCDEFG" gives "ABCD".
    size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 0;
}

void ZCObjectImpl::set_byte(const char* code, int32_t value, int32_t mask) {
    set_int(code, value, mask);
}

void ZCObjectImpl::set_short(const char* code, int32_t value, int32_t mask) {
    set_int(code, value, mask);
}

void ZCObjectImpl::set_int(const char* code, int32_t value, int32_t /*mask*/) {
    const ZCField* field = locate(code);
    if (field && !field->is_long_text())
        ZCFieldConvert::store_int(*field, field_bytes(*field), value);
}

void ZCObjectImpl::set_double(const char* code, double value) {
    const ZCField* field = locate(code);
    if (field && !field->is_long_text())
        ZCFieldConvert::store_double(*field, field_bytes(*field), value);
}

void ZCObjectImpl::set_string(const char* code, const char* text) {
    const ZCField* field = locate(code);
    if (!field)
        return;
    // A long text is addressed by its slot index, so a null text clears it, as set_long_text does.
    if (field->is_long_text())
        return set_long_text(field->offset(), text);
    ZCFieldConvert::store_text(*field, field_bytes(*field), text, context_of(*class_, kind_));
}

int32_t ZCObjectImpl::id() const {
    // The ID is read big-endian: bytes 00 20 00 05 give 0x200005, whose database_number is
    // (0x200005 >> 21) & 0x7FF = 1.
    return areas_[1].size() >= 4 ? static_cast<int32_t>(load32(areas_[1].data())) : 0;
}

void ZCObjectImpl::set_id(int32_t id) {
    // When area 1 is shorter than 4 bytes, the ID is silently not stored and id() keeps returning
    // 0.
    if (areas_[1].size() >= 4)
        store32(areas_[1].data(), static_cast<uint32_t>(id));
}

std::string ZCObjectImpl::name() const {
    if (name_width_ == 0)
        return std::string();
    const char* start = reinterpret_cast<const char*>(areas_[1].data() + name_offset_);
    // strnlen bounds the scan because a name that fills its whole width has no zero byte: width 8
    // holding "ABC" followed by zeros gives "ABC".
    return std::string(start, strnlen(start, name_width_));
}

uint16_t ZCObjectImpl::status_word() const {
    return areas_[0].size() >= 6 ? load16(areas_[0].data() + 4) : 0;
}

const char* ZCObjectImpl::long_text(int index) const {
    // Returns null for an unset slot, so callers can tell an unset text from an empty one.
    if (index < 0 || static_cast<size_t>(index) >= long_texts_.size() || !long_texts_[index])
        return nullptr;
    return long_texts_[index]->c_str();
}

void ZCObjectImpl::set_long_text(int index, const char* text) {
    if (index < 0 || static_cast<size_t>(index) >= long_texts_.size())
        return;
    long_texts_[index].reset();
    if (!text)
        return;
    // The slot index doubles as the index into the class's long-text fields, and the text is cut
    // at that field's width: width 4 keeps "HELL" of "HELLO". A classless object has no slots, so
    // the check above returns before class_ is used.
    size_t width = static_cast<size_t>(class_->long_text_fields()[index]->width());
    long_texts_[index].emplace(text, strnlen(text, width));
}

int32_t ZCObjectImpl::area_size(int area) const {
    return (area >= 0 && area <= 2) ? static_cast<int32_t>(areas_[area].size()) : 0;
}

const uint8_t* ZCObjectImpl::area_data(int area) const {
    return (area >= 0 && area <= 2 && !areas_[area].empty()) ? areas_[area].data() : nullptr;
}

uint8_t* ZCObjectImpl::area_data(int area) {
    return (area >= 0 && area <= 2 && !areas_[area].empty()) ? areas_[area].data() : nullptr;
}

void ZCObjectImpl::reserved() {}

bool ZCObjectImpl::add_child(std::unique_ptr<ZCObjectImpl>&) { return false; }

void ZCObjectImpl::remove_child(std::string_view) {}

ZCObjectImpl* ZCObjectImpl::find_child_by_id(int32_t) const { return nullptr; }

ZCObjectImpl* ZCObjectImpl::find_child_by_name(std::string_view) const { return nullptr; }

void ZCObjectImpl::list_children(std::vector<ZCObjectImpl*>&, bool) const {}

int32_t ZCObjectImpl::child_count() const { return 0; }

const char* ZCObjectImpl::type_name() const { return "Object"; }

int32_t ZCObjectImpl::reserved_zero() const { return 0; }
