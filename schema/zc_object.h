// ZCObjectImpl: one schema entity (server entry, database, node, point,
// id-name pair) laid out by its ZCClass. Field values are raw bytes in the
// server's own layout, big-endian, exactly as they travel on the wire:
//   area 1  the record sent to and received from the server; bytes 0-3 the ID
//   area 0  bytes 4-5 the status word
//   area 2  further fields, never sent or received here
//   long texts  one per varchar field of the class, null until set
// The class is not owned and must outlive the object.
//
// ZCAbstractNode (zc_node.h) adds children; on a plain object the child
// operations do nothing and find nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/zc_abstract_object.h"
#include "schema/zc_class.h"

struct ZCBuffer;
class ZCCursor;

class ZCObjectImpl : public ZCAbstractObject {
public:
    // Areas zero-filled to the class's sizes, field defaults applied, "RT"
    // set from the kind, status word 0x8000 when area 0 has room for it.
    explicit ZCObjectImpl(const ZCClass* cls, std::string_view type_name = "Object");
    ~ZCObjectImpl() override;

    // --- field access by code (conversions by field type) ---
    // For an area-0 field, a given status also gets (status word AND 0xC300)
    // OR-ed in.
    int32_t get_int(const char* code, int32_t* status) const override;
    double get_double(const char* code, int32_t* status) const override;
    int32_t get_string(const char* code, char* buffer, int32_t length) const override;
    // The mask is not used by class-laid-out objects. Missing field: no effect.
    void set_byte(const char* code, int32_t value, int32_t mask) override;
    void set_short(const char* code, int32_t value, int32_t mask) override;
    void set_int(const char* code, int32_t value, int32_t mask) override;
    void set_double(const char* code, double value) override;
    // A null text counts as "" except for a varchar field, which it clears.
    void set_string(const char* code, const char* text) override;

    // --- validated edits: 1 changed, 0 unchanged, -1 refused ---
    // Texts and values are in/out: the edit may adjust them.
    virtual int32_t edit_text(const char* code, std::string& text);
    virtual int32_t edit_double(const char* code, double& value);
    virtual int32_t edit_int(const char* code, int32_t& value);
    // Area 1 and long texts from an object of the same kind: 1 copied,
    // 0 already equal, -1 kinds differ.
    virtual int32_t assign(const ZCObjectImpl& other);
    // By field type: numbers through edit_double / edit_int (the text then
    // becomes the stored value's text), texts through edit_text. -1 for a
    // missing, non-editable or non-area-1 field.
    virtual int32_t edit_field(const char* code, std::string& text);
    virtual void reserved();

    // --- children (only nodes have any) ---
    // True: the node took the child (`child` emptied). False: the name is
    // taken or this is no node; the caller keeps the child.
    virtual bool add_child(std::unique_ptr<ZCObjectImpl>& child);
    // Exact name (no case change); the child is destroyed.
    virtual void remove_child(std::string_view name);
    virtual ZCObjectImpl* find_child_by_id(int32_t id) const;
    // The name is upper-cased (ASCII) before the exact lookup.
    virtual ZCObjectImpl* find_child_by_name(std::string_view name) const;
    // Appends every child, in ID order when `by_id`, else in name order.
    virtual void list_children(std::vector<ZCObjectImpl*>& out, bool by_id) const;
    virtual int32_t child_count() const;
    // "Object" for every class-laid-out object, nodes included.
    virtual const char* type_name() const;
    virtual int32_t reserved_zero() const;

    // --- whole objects ---
    // 0 when equal: area 1 without the "CT" field (see zc_object_compare.cpp),
    // then the long texts without regard to ASCII case.
    int32_t compare(const ZCObjectImpl& other) const;
    // An exact copy (class, areas, long texts) as a plain object.
    std::unique_ptr<ZCObjectImpl> duplicate() const;
    // Every area-1 field but "PN" and every long text of `source`, through
    // their text forms. 1 (nothing copied) when the kinds differ, else 0.
    int32_t copy_fields_from(const ZCObjectImpl& source);

    // --- the record on the wire (zc_object_record.cpp) ---
    // Reads area 1 (only the ID when it is negative and the server is older
    // than 0x30000) and the long texts. A record that does not fit the class
    // fails the cursor with kBadData. Returns in.ok().
    bool read_record(ZCCursor& in, int32_t server_version);
    // The same through a cursor over `buffer`: 0 or -1.
    int read_record(ZCBuffer& buffer, int32_t server_version);
    // Writes [kind byte from 0x30000 on], area 1, the long texts.
    int write_record(ZCBuffer& buffer, int32_t server_version) const;

    // --- identity ---
    const ZCClass* object_class() const { return class_; }
    uint8_t kind() const { return kind_; }
    // Area-1 bytes 0-3 (0 when area 1 is shorter than 4 bytes).
    int32_t id() const;
    void set_id(int32_t id);
    int32_t database_number() const { return (id() >> 21) & 0x7FF; }
    // The "PN" bytes up to its width or the first zero byte.
    std::string name() const;
    uint16_t status_word() const;
    // For a database of a tree: the server entry that holds it.
    int32_t server_id() const { return server_id_; }
    void set_server_id(int32_t id) { server_id_ = id; }

    // Null until set. set_long_text keeps at most the field's width.
    const char* long_text(int index) const;
    void set_long_text(int index, const char* text);

    int32_t area_size(int area) const;
    const uint8_t* area_data(int area) const;
    uint8_t* area_data(int area);

protected:
    // The field of `code` when it lies inside this object's storage.
    const ZCField* locate(const char* code) const;

private:
    const uint8_t* field_bytes(const ZCField& field) const;
    uint8_t* field_bytes(const ZCField& field);
    void apply_defaults();
    void read_long_texts(ZCCursor& in);
    int32_t compare_area1(const ZCObjectImpl& other) const;
    int32_t compare_long_texts(const ZCObjectImpl& other) const;
    int32_t edit_range_end(const char* code, double d);

    const ZCClass* class_;
    std::vector<uint8_t> areas_[3];
    std::vector<std::optional<std::string>> long_texts_;
    uint16_t name_offset_ = 0;
    uint16_t name_width_ = 0;
    uint8_t kind_;
    int32_t ct_offset_ = -1;
    int32_t server_id_ = 0;
};
