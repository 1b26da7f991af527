/*
 * Test doubles and builders shared by the schema tests. WriteChannel lets a ZCBuffer write into a
 * recording sink, then ends the message and strips and checks the single block header. ReadChannel
 * does the reverse: it wraps a payload in blocks, each with a four-byte header of end flag, zero
 * and big-endian length, and reads them through a ZCByteStream. The byte helpers build big-endian
 * wire data. point_class and node_class add fields in a fixed order, so every test sees the same
 * layout.
 */
#include "schema_fixture.h"

#include <gtest/gtest.h>

namespace schema_test {

// end_message must succeed before the sink holds the whole message. The header is [end flag,
// compression, length high, length low]. With fewer than four bytes written, the checks are
// skipped and an empty payload is returned. The size check fails if the buffer split the message
// into more than one block.
Bytes WriteChannel::finish() {
    EXPECT_EQ(buffer.end_message(), 0);
    const Bytes& w = sink.written;
    if (w.size() < 4)
        return {};
    // Big-endian length. For example, w[2] = 0x01 and w[3] = 0x2C give 256 + 44 = 300 payload
    // bytes.
    size_t length = (size_t{w[2]} << 8) | w[3];
    EXPECT_EQ(w[0], 1) << "end-of-message flag";
    EXPECT_EQ(w[1], 0) << "uncompressed";
    EXPECT_EQ(w.size(), length + 4) << "one block";
    return Bytes(w.begin() + 4, w.end());
}

// A do-while, so an empty payload still gives one block, header {1, 0, 0, 0} with no data; the
// reader then sees a properly ended empty message. Trace for 7 bytes with block_size 3: blocks of
// 3, 3 and 1 with end flags 0, 0 and 1.
ReadChannel::ReadChannel(const Bytes& payload, size_t block_size) {
    size_t at = 0;
    do {
        size_t n = std::min(block_size, payload.size() - at);
        bool last = at + n == payload.size();
        framed.push_back(last ? 1 : 0);
        framed.push_back(0);
        framed.push_back(static_cast<uint8_t>(n >> 8));
        framed.push_back(static_cast<uint8_t>(n));
        framed.insert(framed.end(), payload.begin() + static_cast<long>(at),
                      payload.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < payload.size());
    // The stream reads straight from framed.data(), so framed must not be changed or resized after
    // this point.
    stream = std::make_unique<ZCByteStream>(framed.data(), framed.size());
    buffer.set_stream(stream.get());
}

Bytes be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

Bytes be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }

// A 16-bit big-endian length prefix followed by the raw bytes. This is the text encoding the
// scheme and record tests expect on the wire.
Bytes str16(const std::string& s) {
    Bytes out = be16(static_cast<uint16_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Only code, area, type, width, editable and default text vary. The other constructor arguments
// are fixed to zeros, false or empty strings.
std::unique_ptr<ZCField> field(const char* code, int32_t area, int32_t type, int32_t width,
                               int8_t editable, const char* default_text) {
    return std::make_unique<ZCField>(code, "", area, type, 0, width, false, editable, 0,
                                     default_text, "");
}

namespace {

// A separate void helper, because gtest's fatal ASSERT macros may only be used in functions
// returning void.
void add(ZCClass& cls, std::unique_ptr<ZCField> f) {
    ASSERT_TRUE(cls.add_field(f, true)) << "layout of the test class";
}

}  // namespace

// The order of add calls fixes the layout, since each field is placed at the end of its area.
// Moving or inserting a line shifts every later offset and changes the bytes the record and
// compare tests expect.
std::unique_ptr<ZCClass> point_class(uint8_t kind, int32_t version, const char* charset) {
    auto cls = std::make_unique<ZCClass>(version, "AX", kind);
    cls->set_charset(charset);
    add(*cls, field("ID", 1, ZCField::kInt, 4));
    add(*cls, field("PN", 1, ZCField::kChar, 12));
    add(*cls, field("ND", 1, ZCField::kInt, 4));
    add(*cls, field("RT", 1, ZCField::kByte, 1));
    for (const char* code : {"BV", "TV", "LL", "HL", "DB"})
        add(*cls, field(code, 1, ZCField::kFloat, 4));
    add(*cls, field("KZ", 1, ZCField::kByte, 1));
    add(*cls, field("PT", 1, ZCField::kByte, 1));
    add(*cls, field("VD", 1, ZCField::kDouble, 8));
    add(*cls, field("SH", 1, ZCField::kShort, 2));
    add(*cls, field("BL", 1, ZCField::kBool, 1));
    add(*cls, field("TM", 1, ZCField::kTime, 4));
    add(*cls, field("HX", 1, ZCField::kBinary, 4));
    add(*cls, field("DA", 1, ZCField::kDatetime, 8));
    add(*cls, field("CT", 1, ZCField::kInt, 4));
    add(*cls, field("EU", 1, ZCField::kChar, 8));
    add(*cls, field("EX", 1, ZCField::kChar, 16));
    add(*cls, field("RO", 1, ZCField::kInt, 4, 0));
    add(*cls, field("DT", 1, ZCField::kByte, 1));
    add(*cls, field("ED", 1, ZCField::kVarchar, 20));
    add(*cls, field("AN", 1, ZCField::kVarchar, 10));
    add(*cls, field("AV", 0, ZCField::kFloat, 4));
    add(*cls, field("AS", 0, ZCField::kShort, 2));
    add(*cls, field("XX", 2, ZCField::kInt, 4));
    return cls;
}

// Layout example: ID takes bytes 0-3 and PN char(8) takes 4-12 with its terminator, so ND lands at
// 13 and area 1 is 17 bytes. kArea1 in the record test depends on exactly these sizes.
std::unique_ptr<ZCClass> node_class(int32_t version, uint8_t kind) {
    auto cls = std::make_unique<ZCClass>(version, "Node", kind);
    add(*cls, field("ID", 1, ZCField::kInt, 4));
    add(*cls, field("PN", 1, ZCField::kChar, 8));
    add(*cls, field("ND", 1, ZCField::kInt, 4));
    add(*cls, field("ED", 1, ZCField::kVarchar, 10));
    return cls;
}

}  // namespace schema_test
