// The object record on the wire:
//   [kind, 1 byte: written only from server version 0x30000 on]
//   area 1, raw (the class's area-1 size)
//   per long-text index: 16-bit length + bytes (a null text has length 0)
// Readers get the kind (or an error marker) from their caller. Servers
// older than 0x30000 end a record after a negative ID.
#include <string>

#include "schema/zc_object.h"
#include "transport/zc_buffer.h"
#include "transport/zc_cursor.h"

namespace {

constexpr int32_t kKindByteVersion = 0x30000;

}  // namespace

int ZCObjectImpl::write_record(ZCBuffer& buffer, int32_t server_version) const {
    int rc = 0;
    if (server_version >= kKindByteVersion && (rc = buffer.write_u8(kind_)) != 0)
        return rc;
    if (!areas_[1].empty() && (rc = buffer.write_bytes(areas_[1].data(), areas_[1].size())) != 0)
        return rc;
    for (const auto& text : long_texts_) {
        rc = text ? buffer.write_string(*text) : buffer.write_u16(0);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// A length above the field's width is refused before any byte of the text
// is read: the record does not fit its class.
void ZCObjectImpl::read_long_texts(ZCCursor& in) {
    for (size_t i = 0; i < long_texts_.size() && in.ok(); ++i) {
        const uint16_t length = in.u16();
        if (length > class_->long_text_fields()[i]->width()) return void(in.fail(ZCReadError::kBadData));
        std::string text(length, '\0');
        in.bytes(text.data(), length);
        if (in.ok()) long_texts_[i] = std::move(text);
    }
}

bool ZCObjectImpl::read_record(ZCCursor& in, int32_t server_version) {
    std::vector<uint8_t>& area = areas_[1];
    size_t head = 0;
    if (server_version < kKindByteVersion) {
        // An older server's record starts with an ID, and ends after a
        // negative one.
        if (area.size() < 4) return in.fail(ZCReadError::kBadData);
        in.bytes(area.data(), 4);
        if (!in.ok() || id() < 0) return in.ok();
        head = 4;
    }
    if (area.size() > head) in.bytes(area.data() + head, area.size() - head);
    read_long_texts(in);
    return in.ok();
}

int ZCObjectImpl::read_record(ZCBuffer& buffer, int32_t server_version) {
    ZCCursor in(buffer, ZCCursor::Bounds::kStream);
    return read_record(in, server_version) ? 0 : -1;
}
