// Exported message calls: making and freeing messages, and writing and
// reading them on a buffer.
#include <new>

#include "table/zc_service.h"
#include "table/zc_table_reader.h"
#include "table/zc_table_writer.h"

namespace {

const char* mode_prefix(int mode) {
    if (mode == ZCBuffer::kIso) return "iso,";
    if (mode == ZCBuffer::kWall) return "wall,";
    return nullptr;
}

bool behind_gateway(ZCBuffer& b) {
    return b.protocol_mode() == ZCBuffer::kIso || b.protocol_mode() == ZCBuffer::kWall;
}

int write_message(ZCBuffer& b, service_t& m) {
    // The buffer is reset before anything is written.
    b.reset(2);
    try {
        // The error text is copied first because setting "Error" clears m.error before assigning
        // it, and that would empty text read from m.error itself.
        if (!m.error.empty()) zc::set_option_text(m, "Error", std::string(m.error).c_str());
        if (const char* prefix = mode_prefix(b.protocol_mode()))
            zc::set_option_text(m, "Option", (prefix + m.option).c_str());
    } catch (const std::bad_alloc&) {
        // -96 is the status these calls return when memory runs out.
        return -96;
    }
    return zc::write_header(b, m);
}

int read_message(ZCBuffer* buffer, service_t** out) {
    // The output is cleared first, so a failed read never leaves an earlier pointer behind.
    if (out) *out = nullptr;
    if (!buffer || !out) return -1;
    if (behind_gateway(*buffer)) {
        // A gateway answers a table request with one raw byte.
        uint8_t ignored = 0;
        if (int r = buffer->read_raw_byte(ignored)) return r;
        auto* m = new (std::nothrow) service_t;
        if (!m) return -96;
        // A gateway answer has no header, so it becomes an empty message with wall set.
        m->wall = 1;
        *out = m;
        return 0;
    }
    return zc::read_header(*buffer, *out);
}

}  // namespace

extern "C" {

// Returns null when memory runs out.
ZC_API service_t* zc2_new_request(void) { return new (std::nothrow) service_t; }

ZC_API void zc2_free_request(service_t* message) { delete message; }
ZC_API void zc2_free_response(service_t* message) { delete message; }

ZC_API void zc2_set_table(service_t* message, ZCBaseObject* table) {
    if (!message) return;
    try {
        // A null table, or an object that as_table does not turn into a table, detaches the
        // current table.
        zc::attach_table(*message, zc::as_table(table));
    } catch (const std::bad_alloc&) {
        // The table is attached; only its "Table" option could not be set.
    }
}

ZC_API ZCBaseObject* zc2_get_table(service_t* message) { return message ? message->table : nullptr; }

ZC_API int zc2_get_errno(service_t* message) { return message ? message->errnum : 0; }

ZC_API const char* zc2_get_error(service_t* message) { return message ? message->error.c_str() : ""; }

ZC_API int zc2_has_wall(service_t* message) { return message ? message->wall : 0; }

ZC_API int zc2_write_request(ZCBuffer* buffer, service_t* message) {
    if (!buffer || !message) return -1;
    return write_message(*buffer, *message);
}

ZC_API int zc2_write_response(ZCBuffer* buffer, service_t* message) {
    if (!buffer || !message) return -1;
    try {
        // A response always carries "Errno", and carries "Reqid" only when it is nonzero, before
        // the shared write.
        zc::set_option_int(*message, "Errno", message->errnum);
        if (message->reqid != 0) zc::set_option_int(*message, "Reqid", message->reqid);
    } catch (const std::bad_alloc&) {
        return -96;
    }
    return write_message(*buffer, *message);
}

// Requests and responses are read the same way.
ZC_API int zc2_get_request(ZCBuffer* buffer, service_t** out) { return read_message(buffer, out); }
ZC_API int zc2_get_response(ZCBuffer* buffer, service_t** out) { return read_message(buffer, out); }

ZC_API int zc2_write_content(ZCBuffer* buffer, ZCBaseObject* table) {
    if (!buffer || !table) return -1;
    return zc::write_rows(*buffer, *zc::as_table(table));
}

ZC_API int zc2_next_content(ZCBuffer* buffer, ZCBaseObject* table, int clear, int* end) {
    int ignored = 0;
    int& done = end ? *end : ignored;
    if (!buffer) return -1;
    // With no table, the call reads a single nil end marker and always reports the end.
    if (!table) {
        done = 1;
        return buffer->unpack_nil() == 0 ? 0 : -1;
    }
    done = 0;
    zc::ZCTablet& t = *zc::as_table(table);
    // clear empties the table before the batch is read, so rows do not pile up across calls.
    if (clear) t.clear();
    bool at_end = false;
    const int r = zc::read_batch(*buffer, t, at_end);
    // The end is reported only on a successful read that reached the end of the rows.
    if (r == 0 && at_end) done = 1;
    return r;
}

ZC_API int zc2_flush_content(ZCBuffer* buffer) {
    if (!buffer) return -1;
    // The nil written here is the end marker that zc2_next_content recognizes.
    int r = buffer->pack_nil();
    return r != 0 ? r : buffer->send_block(true);
}

ZC_API int zc2_flush(ZCBuffer* buffer) { return buffer ? buffer->send_block(true) : -1; }

ZC_API int64_t zc2_make_uuid(const char* name) {
    uint32_t h = 0;
    uint32_t s = 0;
    for (uint32_t i = 0; name && name[i]; ++i) {
        auto b = static_cast<uint8_t>(name[i]);
        // Folding case and turning '.' into '/' makes "a.b" and "A/B" give the same value.
        if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 'a' + 'A');
        else if (b == '.') b = '/';
        if (i % 2 == 0) h ^= (h << 7) ^ (h >> 3) ^ b;
        else h ^= ~((h << 11) ^ (h >> 5) ^ b);
        s = s * 131 + b;
    }
    // h is masked to 31 bits, so the result is never negative. For "A", h and s are both 0x41,
    // which gives (0x41 << 32) | 0x41. A null or empty name gives 0.
    return static_cast<int64_t>((static_cast<uint64_t>(h & 0x7FFFFFFF) << 32) | s);
}

}  // extern "C"

// This is the same as zc2_free_request, but declared outside extern "C", so it has C++ linkage.
ZC_API void zc2_free_service(service_t* message) { delete message; }
