#include "schema/zc_scheme_reader.h"

#include "transport/zc_buffer.h"

namespace {

// A negative count is as unacceptable as one above the cap. Nothing is
// reserved for a count (records are read one by one, and a load cut short
// keeps what came), so it is not held against what can still arrive.
int32_t checked_count(ZCCursor& in, int32_t count, int32_t cap) {
    if (in.ok() && count < 0) return in.fail(ZCReadError::kOverCap), 0;
    return static_cast<int32_t>(in.count(static_cast<uint32_t>(count), static_cast<uint64_t>(cap), 0));
}

void read_head(ZCCursor& in, ZCSchemeReplyHead& head) {
    if (!in.expect_u32(ZCSchemeReader::kMagic, ZCReadError::kBadMagic)) return;
    in.u32();  // not interpreted
    const int32_t server_version = in.i32();
    const uint32_t scheme_version = in.u32();
    if (!in.ok()) return;
    // A refusal's four words pass as a head (version 0); what follows is
    // missing, and its message has ended, so the load fails at once.
    head.read = true;
    head.server_version = server_version;
    head.scheme_version = static_cast<int32_t>(scheme_version);
}

void read_preamble(ZCCursor& in, ZCSchemeReplyHead& head) {
    head.charset = in.string();
    in.u32();  // not interpreted
    head.class_count = checked_count(in, in.i32(), ZCSchemeReader::kMaxClasses);
}

void read_class(ZCCursor& in, int32_t scheme_version, std::unique_ptr<ZCClass>& cls) {
    const int32_t class_id = in.i32();
    std::string name = in.string();
    const int32_t field_count =
        checked_count(in, in.i32(), ZCSchemeReader::kMaxFieldsPerClass);
    if (!in.ok()) return;
    auto read = std::make_unique<ZCClass>(scheme_version, name, static_cast<uint8_t>(class_id));
    for (int32_t i = 0; i < field_count && in.ok(); ++i) {
        std::unique_ptr<ZCField> field;
        ZCSchemeReader::read_field(in, field);
        if (field) read->add_field(field, false);  // a refused field is dropped here
    }
    if (in.ok()) cls = std::move(read);
}

void read_classes(ZCCursor& in, ZCScheme& scheme, int32_t count) {
    for (int32_t i = 0; i < count && in.ok(); ++i) {
        std::unique_ptr<ZCClass> cls;
        read_class(in, scheme.version(), cls);
        if (cls) scheme.add_class(cls, -1);  // a refused class is dropped here
    }
}

std::unique_ptr<ZCClass> id_name_class(int32_t version) {
    auto cls = std::make_unique<ZCClass>(version, "IdName", kKindIdName);
    auto id = std::make_unique<ZCField>("ID", "id", 1, ZCField::kInt, 0, 4, true, 0, 1, "", "");
    auto pn = std::make_unique<ZCField>("PN", "name", 1, ZCField::kChar, 0, 60, true, 0, 1, "", "");
    cls->add_field(id, true);
    cls->add_field(pn, true);
    return cls;
}

}  // namespace

void ZCSchemeReader::read_field(ZCCursor& in, std::unique_ptr<ZCField>& field) {
    std::string code = in.string();
    std::string long_name = in.string();
    const int32_t area = in.i32(), type = in.i32(), offset = in.i32(), width = in.i32();
    const int8_t flag_a = in.i8(), editable = in.i8(), flag_c = in.i8();
    std::string default_text = in.string();
    std::string extra_text = in.string();
    if (!in.ok()) return;
    field = std::make_unique<ZCField>(code, long_name, area, type, offset, width, flag_a != 0,
                                      editable, flag_c, default_text, extra_text);
}

int ZCSchemeReader::read_field(ZCBuffer& buffer, std::unique_ptr<ZCField>& field) {
    ZCCursor in(buffer, ZCCursor::Bounds::kStream);
    read_field(in, field);
    return in.ok() ? 0 : -1;
}

void ZCSchemeReader::complete(ZCScheme& scheme) {
    const ZCClass* root = scheme.class_of_kind(kKindRoot);
    if (!scheme.class_of_kind(kKindDatabase) && root) {
        std::unique_ptr<ZCClass> database = root->clone("Database", kKindDatabase);
        scheme.add_class(database, 1);
    }
    std::unique_ptr<ZCClass> id_name = id_name_class(scheme.version());
    scheme.add_class(id_name, -1);
}

bool ZCSchemeReader::read_reply(ZCCursor& in, ZCSchemeReplyHead& head,
                                std::unique_ptr<ZCScheme>& scheme) {
    read_head(in, head);
    read_preamble(in, head);
    if (!in.ok()) return false;
    scheme = std::make_unique<ZCScheme>(head.scheme_version, head.charset);
    read_classes(in, *scheme, head.class_count);
    if (!in.finish(true)) return false;
    complete(*scheme);
    return true;
}

int ZCSchemeReader::read_reply(ZCBuffer& buffer, ZCSchemeReplyHead& head,
                               std::unique_ptr<ZCScheme>& scheme) {
    ZCCursor in(buffer);
    return read_reply(in, head, scheme) ? 0 : -1;
}
