// zc2_new_object: a local object laid out by a class of the primary
// connection's scheme; nothing is sent.
#include <memory>
#include <string>

#include "connection/zc_client.h"
#include "schema/zc_object_handle.h"
#include "schema/zc_resolve_name.h"
#include "zcapi4.h"

namespace {

std::string upper_case(const char* text) {
    std::string out(text == nullptr ? "" : text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

ZCObject* new_object(ZCClient& client, const char* name, int kind) {
    if (!client.primary) return nullptr;
    // The class pointer of the object points into this scheme; the registry
    // keeps every loaded scheme until the process ends.
    std::shared_ptr<ZCScheme> scheme = zc_objects::scheme_of(*client.primary);
    const ZCClass* cls = scheme ? scheme->class_of_kind(kind & 0xFF) : nullptr;
    if (cls == nullptr) return nullptr;
    auto object = std::make_unique<ZCObjectImpl>(cls, "Object");
    object->set_string("PN", upper_case(name).c_str());
    return zc_objects::to_handle(object.release());
}

}  // namespace

extern "C" {

// A null name gives an object with an empty name.
ZC_API ZCObject* zc2_new_object(ZCClient* client, const char* name, int kind) {
    if (client == nullptr) return nullptr;
    try {
        return new_object(*client, name, kind);
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
