// The shared reference that hands a scheme (ZCScheme) and a connection's
// object tree (ZCRoot) around: a counted handle whose count changes under
// its own guard and whose object is destroyed when the last holder lets go,
// after the count was updated.
//
// std::shared_ptr is exactly that (an atomically updated count in its
// control block, the object destroyed by whoever drops the last
// reference), so the reference is std::shared_ptr itself. The connection
// layer keeps the two references as opaque std::shared_ptr<void> (it must
// not know schema/ types); these helpers convert in both directions. The
// deleter remembers the real type, so a std::shared_ptr<void> made from a
// std::shared_ptr<ZCRoot> destroys a ZCRoot.
//
// A handle object itself is not guarded: one thread may copy a handle while
// another replaces the same handle only when something else orders them
// (the registry entry's lock for a scheme, the tree lock for a tree).
#pragma once

#include <memory>
#include <utility>

template <class T>
using ZCSharedRef = std::shared_ptr<T>;

// A new reference with a count of 1 that owns `object`.
template <class T>
ZCSharedRef<T> make_shared_ref(std::unique_ptr<T> object) {
    return ZCSharedRef<T>(std::move(object));
}

// A typed copy of an opaque reference (the caller knows its type).
template <class T>
ZCSharedRef<T> shared_ref_as(const std::shared_ptr<void>& opaque) {
    return std::static_pointer_cast<T>(opaque);
}
