// Schema objects for the browsing subcommands (browse, object, id): owned
// lists and objects, field texts and kind names, all through zcapi4.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zcapi4.h"

namespace zccli {

struct ObjectFree {
    void operator()(ZCObject* o) const { zc2_free_object(o); }
};
using Object = std::unique_ptr<ZCObject, ObjectFree>;

// An object array as zc2_get_database / zc2_get_child hand it out.
class ObjectList {
public:
    ObjectList() = default;
    ~ObjectList() { zc2_free_list(count_, objects_); }
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    int* count_out() { return &count_; }
    ZCObject*** objects_out() { return &objects_; }
    int size() const { return count_; }
    ZCObject* operator[](int i) const { return objects_[i]; }

private:
    int count_ = 0;
    ZCObject** objects_ = nullptr;
};

// The field's text, "" when the object has no such field.
std::string field_text(ZCObject* object, const char* code);
// "database", "node", "AX" ... "R8" for points, else "kind N".
std::string kind_name(int kind);
// Every field code the object answers to, in code order. The interface has
// no field list, so the printable one- and two-character codes are tried.
std::vector<std::string> field_codes(ZCObject* object);

}  // namespace zccli
