// Name resolution on a connection: the scheme step first, then the tree.
#include "schema/zc_resolve_name.h"

#include <mutex>

#include "connection/zc_connection.h"

namespace zc_objects {

std::shared_ptr<ZCScheme> scheme_of(ZCConnection& connection) {
    std::lock_guard<std::recursive_mutex> lock(connection.tree_lock);
    return std::static_pointer_cast<ZCScheme>(connection.scheme);
}

std::shared_ptr<ZCRoot> tree_of(ZCConnection& connection) {
    std::lock_guard<std::recursive_mutex> lock(connection.tree_lock);
    return std::static_pointer_cast<ZCRoot>(connection.tree);
}

ZCObjectImpl* find_in_tree(ZCRoot& root, std::string_view name) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return root.find_child_by_name(name);
    if (dot == 0) return name == "." ? &root : nullptr;
    ZCObjectImpl* database = root.find_child_by_name(name.substr(0, dot));
    if (database == nullptr) return nullptr;
    std::string_view rest = name.substr(dot + 1);
    const size_t next = rest.find('.');
    ZCObjectImpl* child = database->find_child_by_name(rest.substr(0, next));
    if (next == std::string_view::npos || child == nullptr) return child;
    return child->find_child_by_name(rest.substr(next + 1));
}

// The step is the one the connection took at creation; a connection made
// before schema/ installed its step falls back to the installed one. Option
// 0x400 keeps only `open` from loading, not this step.
Resolved resolve_name(ZCConnection& connection, std::string_view name) {
    ZCSchemeStep step = connection.scheme_step;
    if (step == nullptr) step = zc_installed_scheme_step();
    if (step != nullptr) (void)step(connection);
    Resolved resolved;
    resolved.tree = tree_of(connection);
    if (resolved.tree) resolved.object = find_in_tree(*resolved.tree, name);
    return resolved;
}

}  // namespace zc_objects
