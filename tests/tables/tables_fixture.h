// Helpers of the table tests: tables of known layout, a buffer writing into
// memory, and handles that free themselves.
#pragma once

#include <functional>
#include <memory>

#include "transport/memory_stream.h"
#include "zcapi4.h"

struct TableDeleter {
    void operator()(ZCBaseObject* t) const { zc2_free_table(t); }
};
using TablePtr = std::unique_ptr<ZCBaseObject, TableDeleter>;

struct MessageDeleter {
    void operator()(service_t* m) const { zc2_free_request(m); }
};
using MessagePtr = std::unique_ptr<service_t, MessageDeleter>;

// "ID" int32, "TM" variable string, "DS" int16, "AV" double.
inline TablePtr four_column_table(const char* name = "") {
    TablePtr t(zc2_new_table(name));
    zc2_add_column(t.get(), "ID", VALUE_INT32, 0, 0, nullptr, nullptr);
    zc2_add_column(t.get(), "TM", VALUE_STRING, 0, 0, nullptr, nullptr);
    zc2_add_column(t.get(), "DS", VALUE_INT16, 0, 0, nullptr, nullptr);
    zc2_add_column(t.get(), "AV", VALUE_DOUBLE, 0, 0, nullptr, nullptr);
    return t;
}

// ID 1001, TM "ab" (or absent), DS 0, AV 1.5.
inline void append_sample_row(ZCBaseObject* t, const char* tm = "ab") {
    zc2_append_row(t);
    zc2_bind_int32(t, 0, 1001, -1);
    if (tm) zc2_bind_string(t, 1, tm);
    zc2_bind_int16(t, 2, 0, -1);
    zc2_bind_double(t, 3, 1.5);
}

// Everything `write` puts on a buffer over a memory sink, block headers
// included (uncompressed, so the payload reads as written).
inline Bytes written_by(const std::function<void(ZCBuffer&)>& write, int mode = ZCBuffer::kNormal) {
    MemoryStream sink;
    ZCBuffer out(&sink, 0);
    out.set_protocol_mode(mode);
    write(out);
    return sink.written;
}

// Only what `write` produced before anything was sent: the pending payload
// after an end-of-message send.
inline Bytes payload_written_by(const std::function<void(ZCBuffer&)>& write) {
    return payload_of(written_by([&](ZCBuffer& b) {
        write(b);
        b.send_block(true);
    }));
}

// A buffer reading `payload` framed as blocks of at most `chunk` bytes.
struct ReadBuffer {
    explicit ReadBuffer(const Bytes& payload, size_t chunk = 60000)
        : stream(blocks_of(payload, chunk)), in(&stream, 0) {}
    MemoryStream stream;
    ZCBuffer in;
};
