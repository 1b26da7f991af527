// The exports on single objects: field accessors (through the virtual
// operations, so they serve queries too), kind, copy and free. No exception
// leaves them.

#include "schema/zc_object_handle.h"
#include "zcapi4.h"

using zc_objects::from_handle;
using zc_objects::impl_of;

namespace {

// A null object makes a setter do nothing. The setters of a query allocate
// a map node (and a text); running out of memory leaves the query as it was.
template <typename Set>
void set_guarded(ZCObject* object, Set&& set) {
    if (object == nullptr) return;
    try {
        set(*from_handle(object));
    } catch (...) {
    }
}

}  // namespace

extern "C" {

ZC_API int zc2_get_object_type(ZCObject* object) {
    const ZCObjectImpl* impl = impl_of(object);
    return impl == nullptr ? ZC_ERR_INVALID : static_cast<int8_t>(impl->kind());
}

ZC_API int zc2_object_copy(ZCObject* source, ZCObject* target) {
    const ZCObjectImpl* from = impl_of(source);
    ZCObjectImpl* to = impl_of(target);
    if (from == nullptr || to == nullptr) return ZC_ERR_INVALID;
    try {
        return to->copy_fields_from(*from);
    } catch (...) {  // a long text that could not be copied
        return ZC_ERR_NO_MEMORY;
    }
}

ZC_API double zc2_object_get_double(ZCObject* object, const char* code) {
    return object == nullptr ? -1.0 : from_handle(object)->get_double(code, nullptr);
}

ZC_API int zc2_object_get_int(ZCObject* object, const char* code) {
    return object == nullptr ? ZC_ERR_INVALID : from_handle(object)->get_int(code, nullptr);
}

ZC_API int zc2_object_get_string(ZCObject* object, const char* code, char* buffer, int length) {
    if (buffer == nullptr || length < 1) return ZC_ERR_INVALID;
    buffer[0] = '\0';
    if (object == nullptr) return ZC_ERR_INVALID;
    try {
        return from_handle(object)->get_string(code, buffer, length);
    } catch (...) {  // a text form that could not be built
        buffer[0] = '\0';
        return ZC_ERR_INVALID;
    }
}

ZC_API void zc2_object_set_byte(ZCObject* object, const char* code, int value) {
    set_guarded(object, [&](ZCAbstractObject& o) { o.set_byte(code, value, -1); });
}

ZC_API void zc2_object_set_short(ZCObject* object, const char* code, int value) {
    set_guarded(object, [&](ZCAbstractObject& o) { o.set_short(code, value, -1); });
}

ZC_API void zc2_object_set_int(ZCObject* object, const char* code, int value) {
    set_guarded(object, [&](ZCAbstractObject& o) { o.set_int(code, value, -1); });
}

ZC_API void zc2_object_set_int_mask(ZCObject* object, const char* code, int value, int mask) {
    set_guarded(object, [&](ZCAbstractObject& o) { o.set_int(code, value, mask); });
}

ZC_API void zc2_object_set_double(ZCObject* object, const char* code, double value) {
    set_guarded(object, [&](ZCAbstractObject& o) { o.set_double(code, value); });
}

ZC_API void zc2_object_set_string(ZCObject* object, const char* code, const char* text) {
    set_guarded(object, [&](ZCAbstractObject& o) { o.set_string(code, text); });
}

ZC_API void zc2_free_object(ZCObject* object) { delete from_handle(object); }

}  // extern "C"
