// Whole-object operations: compare, assign, duplicate, copy_fields_from.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "schema/zc_object.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// memcmp over [from, to) of both areas, clamped to what each one holds; when
// the common part is equal, the longer range counts as greater. (Objects of
// one kind may come from two schemes whose classes differ in size.)
int32_t compare_range(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                      size_t from, size_t to) {
    size_t end_a = std::min(to, a.size());
    size_t end_b = std::min(to, b.size());
    size_t len_a = end_a > from ? end_a - from : 0;
    size_t len_b = end_b > from ? end_b - from : 0;
    size_t common = std::min(len_a, len_b);
    if (common) {
        int r = std::memcmp(a.data() + from, b.data() + from, common);
        if (r)
            return sign(r);
    }
    return (len_a > len_b) - (len_a < len_b);
}

}  // namespace

// Area 1 without the "CT" field: [0, CT) when CT lies above offset 0, else
// the whole area; schemes of version exactly 0x30000 also compare what
// follows the four CT bytes.
int32_t ZCObjectImpl::compare_area1(const ZCObjectImpl& other) const {
    const std::vector<uint8_t>& mine = areas_[1];
    const std::vector<uint8_t>& theirs = other.areas_[1];
    size_t whole = std::max(mine.size(), theirs.size());
    size_t head_end = ct_offset_ > 0 ? static_cast<size_t>(ct_offset_) : whole;
    int32_t r = compare_range(mine, theirs, 0, head_end);
    if (r || ct_offset_ < 0 || !class_ || class_->version() != 0x30000)
        return r;
    return compare_range(mine, theirs, static_cast<size_t>(ct_offset_) + 4, whole);
}

// Long texts of this class's indices: null against null is equal, then
// case-insensitive, other's text against this one's.
int32_t ZCObjectImpl::compare_long_texts(const ZCObjectImpl& other) const {
    for (size_t i = 0; i < long_texts_.size(); ++i) {
        const char* mine = long_text(static_cast<int>(i));
        const char* theirs = other.long_text(static_cast<int>(i));
        if (!mine && !theirs)
            continue;
        if (!theirs)
            return -1;
        if (!mine)
            return 1;
        int r = strcasecmp(theirs, mine);
        if (r)
            return sign(r);
    }
    return 0;
}

int32_t ZCObjectImpl::compare(const ZCObjectImpl& other) const {
    int32_t r = compare_area1(other);
    return r ? r : compare_long_texts(other);
}

int32_t ZCObjectImpl::assign(const ZCObjectImpl& other) {
    if (other.kind_ != kind_)
        return -1;
    if (compare(other) == 0)
        return 0;
    // Only the bytes both areas hold: a smaller foreign area never overruns.
    size_t n = std::min(areas_[1].size(), other.areas_[1].size());
    if (n)
        std::memcpy(areas_[1].data(), other.areas_[1].data(), n);
    for (size_t i = 0; i < long_texts_.size(); ++i)
        set_long_text(static_cast<int>(i), other.long_text(static_cast<int>(i)));
    return 1;
}

// A direct copy of every byte and text: going through assign would skip the
// copy when compare calls the objects equal (the "CT" field and the letter
// case of long texts are outside the comparison) and so lose them.
std::unique_ptr<ZCObjectImpl> ZCObjectImpl::duplicate() const {
    auto copy = std::make_unique<ZCObjectImpl>(class_, "Object");
    for (int a = 0; a < 3; ++a)
        copy->areas_[a] = areas_[a];
    copy->long_texts_ = long_texts_;
    return copy;
}

int32_t ZCObjectImpl::copy_fields_from(const ZCObjectImpl& source) {
    if (source.kind_ != kind_)
        return 1;
    if (!source.class_)
        return 0;
    for (const ZCField* field : source.class_->area_fields(1)) {
        if (field->code() == "PN")
            continue;
        char text[1024] = {};
        source.get_string(field->code().c_str(), text, sizeof text);
        set_string(field->code().c_str(), text);
    }
    for (int i = 0; i < source.class_->long_text_count(); ++i)
        set_long_text(i, source.long_text(i));
    return 0;
}
