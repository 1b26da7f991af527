// Exports of the stream family: choosing a buffer's block compression, and
// buffers over memory for parsing stored messages.
#include <new>

#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"
#include "zcapi4.h"

extern "C" {

ZC_API int zc2_set_compress(ZCBuffer* buffer, int mode) {
    if (!buffer) return -1;
    return buffer->set_compression(mode);
}

ZC_API void zc2_free_stream(ZCBuffer* buffer) { delete buffer; }

ZC_API ZCBuffer* zc2_new_stream(const void* data, size_t size) {
    if (!data && size > 0) return nullptr;
    auto* stream = new (std::nothrow) ZCByteStream(data, size);
    if (!stream) return nullptr;
    auto* buffer = new (std::nothrow) ZCBuffer(stream, ZCBuffer::kOwnsStream);
    if (!buffer) {
        delete stream;
        return nullptr;
    }
    if (!buffer->valid()) {
        delete buffer;  // takes the stream with it
        return nullptr;
    }
    return buffer;
}

}  // extern "C"
