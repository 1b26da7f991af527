// Name resolution on a connection, for the object exports: the connection's
// scheme and tree as schema types, and a dotted name turned into an object
// of the tree.
#pragma once

#include <memory>
#include <string_view>

#include "schema/zc_node.h"
#include "schema/zc_scheme.h"

class ZCConnection;

namespace zc_objects {

// The connection's scheme / tree (null when it has none). The reference
// keeps them alive while the caller uses them, even when a scheme step
// replaces the connection's tree meanwhile.
std::shared_ptr<ZCScheme> scheme_of(ZCConnection& connection);
std::shared_ptr<ZCRoot> tree_of(ZCConnection& connection);

// An object of a tree together with the reference that keeps it alive.
struct Resolved {
    std::shared_ptr<ZCRoot> tree;
    ZCObjectImpl* object = nullptr;
};

// Runs the connection's scheme step (which rebuilds the tree; its result is
// not looked at), then, in the new tree: a name without '.' gives a
// database, "." the root, "DB.NODE" a node; anything else nothing (nodes
// hold no children).
Resolved resolve_name(ZCConnection& connection, std::string_view name);
// The same lookup in a given tree, without the step.
ZCObjectImpl* find_in_tree(ZCRoot& root, std::string_view name);

}  // namespace zc_objects
