// The object record on the wire:
//   [kind, 1 byte: written only from server version 0x30000 on]
//   area 1, raw (the class's area-1 size)
//   per long-text index: 16-bit length + bytes (a null text has length 0)
// Readers get the kind (or an error marker) from their caller. Servers
// older than 0x30000 end a record after a negative ID.
#include <string>

#include "schema/zc_object.h"
#include "transport/zc_buffer.h"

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
bool ZCObjectImpl::read_long_texts(ZCBuffer& buffer, int& rc) {
    for (size_t i = 0; i < long_texts_.size(); ++i) {
        uint16_t length = 0;
        if ((rc = buffer.read_u16(length)) != 0)
            return false;
        if (length > class_->long_text_fields()[i]->width()) {
            rc = -1;
            return false;
        }
        std::string text(length, '\0');
        if (length && (rc = buffer.read_bytes(text.data(), length)) != 0)
            return false;
        long_texts_[i] = std::move(text);
    }
    return true;
}

int ZCObjectImpl::read_record(ZCBuffer& buffer, int32_t server_version) {
    std::vector<uint8_t>& area = areas_[1];
    size_t head = area.size();
    int rc = 0;
    if (server_version < kKindByteVersion) {
        if (area.size() < 4)
            return -1;  // an older server's record starts with an ID
        if ((rc = buffer.read_bytes(area.data(), 4)) != 0)
            return rc;
        if (id() < 0)
            return 0;
        head = 4;
    } else {
        head = 0;
    }
    if (area.size() > head && (rc = buffer.read_bytes(area.data() + head, area.size() - head)) != 0)
        return rc;
    read_long_texts(buffer, rc);
    return rc;
}
