// Shared helpers of the schema tests: classes built in code, a memory sink
// stream that records what a ZCBuffer writes, and block framing for reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "schema/zc_class.h"
#include "schema/zc_object.h"
#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"
#include "transport/zc_stream.h"
#include "tests/support/recording_stream.h"

namespace schema_test {

using Bytes = std::vector<uint8_t>;

using MemorySink = RecordingStream;

// A buffer writing into a MemorySink.
struct WriteChannel {
    MemorySink sink;
    ZCBuffer buffer{&sink, 0};
    // Ends the message and returns the payload of its single block
    // (checking the block header).
    Bytes finish();
};

// Payload bytes framed as blocks (end flag on the last), read through a
// ZCByteStream-backed ZCBuffer.
struct ReadChannel {
    explicit ReadChannel(const Bytes& payload, size_t block_size = 65244);
    Bytes framed;
    std::unique_ptr<ZCByteStream> stream;
    ZCBuffer buffer;
};

Bytes be32(uint32_t v);
Bytes be16(uint16_t v);
Bytes str16(const std::string& s);
Bytes cat(std::initializer_list<Bytes> parts);

// Fields built as a server would send them.
std::unique_ptr<ZCField> field(const char* code, int32_t area, int32_t type, int32_t width,
                               int8_t editable = 1, const char* default_text = "");

// A point class (kind 32 + point type), every field at the end of its area:
// area 1: ID int, PN char(12), ND int, RT byte, BV TV LL HL DB floats, KZ PT
// bytes, VD double, SH short, BL bool, TM time, HX binary(4), DA datetime,
// CT int, EU char(8), EX char(16), RO int (not editable), DT byte;
// long texts: ED varchar(20), AN varchar(10);
// area 0: AV float, AS short (the status word at 4-5);
// area 2: XX int.
std::unique_ptr<ZCClass> point_class(uint8_t kind = 32, int32_t version = 0x30200,
                                     const char* charset = "UTF-8");

// A node class (kind 16) with a fixed small layout for byte-exact records:
// area 1: ID int @0, PN char(8) @4 (ends 13), ND int @13 (area-1 size 17);
// long text 0: ED varchar(10).
std::unique_ptr<ZCClass> node_class(int32_t version = 0x30200, uint8_t kind = 16);

}  // namespace schema_test
