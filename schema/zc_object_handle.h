// The public object handle. `ZCObject` is opaque to applications and never
// defined: every handle is a ZCAbstractObject (a class-laid-out object or a
// query) passed out and back by pointer conversion.
#pragma once

#include "schema/zc_abstract_object.h"
#include "schema/zc_object.h"

struct ZCObject;

namespace zc_objects {

inline ZCAbstractObject* from_handle(ZCObject* handle) {
    return reinterpret_cast<ZCAbstractObject*>(handle);
}
inline ZCObject* to_handle(ZCAbstractObject* object) {
    return reinterpret_cast<ZCObject*>(object);
}
// The class-laid-out object behind a handle; null for null or a query.
inline ZCObjectImpl* impl_of(ZCObject* handle) {
    return dynamic_cast<ZCObjectImpl*>(from_handle(handle));
}

}  // namespace zc_objects
