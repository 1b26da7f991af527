// Arbitrary bytes as a scheme reply and as object records, through the
// schema readers; every object built is exercised and freed.
//
// Input: one mode byte, then the payload, which is cut into blocks.
//   bit 0: records of a server below 0x30000 (no kind byte on writes,
//          records end after a negative ID)
//   bit 1: skip the scheme reply and read records with a built-in scheme
//          (after a scheme reply its message has ended: no records follow)
//   bits 2-3: block size (16, 300, 65244) so values straddle blocks
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "schema/zc_node.h"
#include "schema/zc_scheme_reader.h"
#include "fuzz_support.h"
#include "transport/zc_stream.h"

namespace {

class NullSink final : public ZCStream {
public:
    ZCSocket* endpoint() override { return nullptr; }
    int64_t read_some(void*, size_t) override { return -1; }
    int64_t write_some(const void*, size_t length) override { return static_cast<int64_t>(length); }
    int read_exact(void*, size_t) override { return -1; }
    int write_exact(const void*, size_t) override { return 0; }
    int peek_byte() override { return -1; }
    void reserved() override {}
    int flush() override { return 0; }
    void close() override {}
    int is_closed() override { return 0; }
};

void add(ZCClass& cls, const char* code, int32_t area, int32_t type, int32_t width) {
    auto f = std::make_unique<ZCField>(code, "", area, type, 0, width, true, 1, 0, "", "");
    cls.add_field(f, true);
}

std::unique_ptr<ZCScheme> built_in_scheme() {
    auto scheme = std::make_unique<ZCScheme>(0x30000, "GBK");
    auto node = std::make_unique<ZCClass>(0x30000, "Node", 16);
    add(*node, "ID", 1, ZCField::kInt, 4);
    add(*node, "PN", 1, ZCField::kChar, 32);
    add(*node, "ED", 1, ZCField::kVarchar, 64);
    scheme->add_class(node, -1);
    auto point = std::make_unique<ZCClass>(0x30000, "AX", 32);
    const int32_t types[] = {3, 5, 1, 2, 4, 7, 8, 9, 10, 11, 6, 6, 0, 12};
    const char* codes[] = {"ID", "PN", "RT", "SH", "BV", "VD", "BL", "TM", "HX", "DA", "ED", "AN", "NU", "UK"};
    for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i)
        add(*point, codes[i], 1, types[i], 8);
    add(*point, "CT", 1, ZCField::kInt, 4);
    add(*point, "AS", 0, ZCField::kShort, 2);
    scheme->add_class(point, -1);
    ZCSchemeReader::complete(*scheme);
    return scheme;
}

void exercise(ZCObjectImpl& obj, int32_t version) {
    char text[1100];
    for (const auto& field : obj.object_class()->fields()) {
        obj.get_string(field->code().c_str(), text, sizeof text);
        obj.get_int(field->code().c_str(), nullptr);
        obj.get_double(field->code().c_str(), nullptr);
    }
    std::unique_ptr<ZCObjectImpl> copy = obj.duplicate();
    copy->copy_fields_from(obj);
    obj.compare(*copy);
    copy->assign(obj);
    NullSink sink;
    ZCBuffer out(&sink, 0);
    obj.write_record(out, version);
    out.end_message();
}

void read_records(ZCCursor& in, const ZCScheme& scheme, int32_t version) {
    ZCDatabase holder(scheme.class_of_kind(kKindDatabase) ? scheme.class_of_kind(kKindDatabase)
                                                          : scheme.class_of_kind(kKindIdName));
    for (int i = 0; i < 64; ++i) {
        const uint8_t kind = in.u8();
        if (!in.ok())
            return;
        const ZCClass* cls = scheme.class_of_kind(kind);
        if (!cls)
            return;
        auto obj = std::make_unique<ZCObjectImpl>(cls);
        if (!obj->read_record(in, version))
            return;
        exercise(*obj, version);
        holder.add_child(obj);  // kept by the node or freed here
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t blocks[] = {16, 300, 65244};
    uint8_t mode = data[0];
    FramedInput input(data + 1, size - 1, blocks[((mode >> 2) & 3) % 3]);
    ZCCursor in(input.in);
    int32_t version = (mode & 1) ? 0x20000 : 0x30200;
    std::unique_ptr<ZCScheme> scheme;
    if (!(mode & 2)) {
        ZCSchemeReplyHead head;
        if (!ZCSchemeReader::read_reply(in, head, scheme))
            return 0;
    } else {
        scheme = built_in_scheme();
    }
    read_records(in, *scheme, version);
    return 0;
}
