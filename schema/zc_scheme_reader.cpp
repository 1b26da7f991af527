#include "schema/zc_scheme_reader.h"

#include "transport/zc_buffer.h"

namespace {

int read_i32(ZCBuffer& buffer, int32_t& value) {
    uint32_t raw = 0;
    int rc = buffer.read_u32(raw);
    value = static_cast<int32_t>(raw);
    return rc;
}

int read_i8(ZCBuffer& buffer, int8_t& value) {
    uint8_t raw = 0;
    int rc = buffer.read_u8(raw);
    value = static_cast<int8_t>(raw);
    return rc;
}

int read_magic(ZCBuffer& buffer) {
    uint32_t magic = 0;
    int rc = buffer.read_u32(magic);
    if (rc != 0)
        return rc;
    return magic == ZCSchemeReader::kMagic ? 0 : -1;
}

int check_count(int32_t count, int32_t cap) {
    return (count < 0 || count > cap) ? -1 : 0;
}

// The field record's items after the two names.
struct FieldNumbers {
    int32_t area = 0, type = 0, offset = 0, width = 0;
    int8_t flag_a = 0, editable = 0, flag_c = 0;
};

int read_numbers(ZCBuffer& buffer, FieldNumbers& n) {
    int rc = 0;
    if ((rc = read_i32(buffer, n.area)) || (rc = read_i32(buffer, n.type)) ||
        (rc = read_i32(buffer, n.offset)) || (rc = read_i32(buffer, n.width)))
        return rc;
    if ((rc = read_i8(buffer, n.flag_a)) || (rc = read_i8(buffer, n.editable)) ||
        (rc = read_i8(buffer, n.flag_c)))
        return rc;
    return 0;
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

int ZCSchemeReader::read_head(ZCBuffer& buffer, ZCSchemeReplyHead& head) {
    int32_t ignored = 0;
    int rc = read_magic(buffer);
    if (rc || (rc = read_i32(buffer, ignored)) || (rc = read_i32(buffer, head.server_version)) ||
        (rc = read_i32(buffer, head.scheme_version)))
        return rc;
    return 0;
}

int ZCSchemeReader::read_preamble(ZCBuffer& buffer, ZCSchemeReplyHead& head) {
    int32_t ignored = 0;
    int rc = buffer.read_string(head.charset);
    if (rc || (rc = read_i32(buffer, ignored)) || (rc = read_i32(buffer, head.class_count)))
        return rc;
    return check_count(head.class_count, kMaxClasses);
}

int ZCSchemeReader::read_field(ZCBuffer& buffer, std::unique_ptr<ZCField>& field) {
    std::string code, long_name, default_text, extra_text;
    FieldNumbers n;
    int rc = buffer.read_string(code);
    if (rc || (rc = buffer.read_string(long_name)) || (rc = read_numbers(buffer, n)) ||
        (rc = buffer.read_string(default_text)) || (rc = buffer.read_string(extra_text)))
        return rc;
    field = std::make_unique<ZCField>(code, long_name, n.area, n.type, n.offset, n.width,
                                      n.flag_a != 0, n.editable, n.flag_c, default_text,
                                      extra_text);
    return 0;
}

int ZCSchemeReader::read_class(ZCBuffer& buffer, int32_t scheme_version,
                               std::unique_ptr<ZCClass>& cls) {
    int32_t class_id = 0, field_count = 0;
    std::string name;
    int rc = read_i32(buffer, class_id);
    if (rc || (rc = buffer.read_string(name)) || (rc = read_i32(buffer, field_count)))
        return rc;
    if ((rc = check_count(field_count, kMaxFieldsPerClass)) != 0)
        return rc;
    auto read = std::make_unique<ZCClass>(scheme_version, name, static_cast<uint8_t>(class_id));
    for (int32_t i = 0; i < field_count; ++i) {
        std::unique_ptr<ZCField> field;
        if ((rc = read_field(buffer, field)) != 0)
            return rc;
        read->add_field(field, false);  // a refused field is dropped here
    }
    cls = std::move(read);
    return 0;
}

int ZCSchemeReader::read_classes(ZCBuffer& buffer, ZCScheme& scheme, int32_t count) {
    if (int rc = check_count(count, kMaxClasses))
        return rc;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<ZCClass> cls;
        if (int rc = read_class(buffer, scheme.version(), cls))
            return rc;
        scheme.add_class(cls, -1);  // a refused class is dropped here
    }
    return 0;
}

int ZCSchemeReader::read_end(ZCBuffer& buffer) { return read_magic(buffer); }

void ZCSchemeReader::complete(ZCScheme& scheme) {
    const ZCClass* root = scheme.class_of_kind(kKindRoot);
    if (!scheme.class_of_kind(kKindDatabase) && root) {
        std::unique_ptr<ZCClass> database = root->clone("Database", kKindDatabase);
        scheme.add_class(database, 1);
    }
    std::unique_ptr<ZCClass> id_name = id_name_class(scheme.version());
    scheme.add_class(id_name, -1);
}

int ZCSchemeReader::read_reply(ZCBuffer& buffer, ZCSchemeReplyHead& head,
                               std::unique_ptr<ZCScheme>& scheme) {
    int rc = read_head(buffer, head);
    if (rc || (rc = read_preamble(buffer, head)))
        return rc;
    scheme = std::make_unique<ZCScheme>(head.scheme_version, head.charset);
    if ((rc = read_classes(buffer, *scheme, head.class_count)) || (rc = read_end(buffer)))
        return rc;
    complete(*scheme);
    return 0;
}
