#include "schema/zc_node.h"

#include <algorithm>

ZCAbstractNode::ZCAbstractNode(const ZCClass* cls, std::string_view type_name)
    : ZCObjectImpl(cls, type_name) {}

ZCAbstractNode::~ZCAbstractNode() { destroy_children(); }

void ZCAbstractNode::destroy_children() {
    by_id_.clear();
    by_name_.clear();
}

bool ZCAbstractNode::add_child(std::unique_ptr<ZCObjectImpl>& child) {
    if (!child)
        return false;
    std::string key = child->name();
    if (by_name_.count(key))
        return false;
    ZCObjectImpl* raw = child.get();
    by_name_.emplace(std::move(key), std::move(child));
    by_id_.emplace(raw->id(), raw);  // kept out when the ID is taken
    return true;
}

// The ID entry goes only when it points at this child: another child may
// hold that ID, or this child's ID may have changed since it was added.
void ZCAbstractNode::remove_child(std::string_view name) {
    auto it = by_name_.find(name);
    if (it == by_name_.end())
        return;
    ZCObjectImpl* raw = it->second.get();
    auto by_id = by_id_.find(raw->id());
    if (by_id == by_id_.end() || by_id->second != raw)
        by_id = std::find_if(by_id_.begin(), by_id_.end(),
                             [raw](const auto& entry) { return entry.second == raw; });
    if (by_id != by_id_.end())
        by_id_.erase(by_id);
    by_name_.erase(it);
}

ZCObjectImpl* ZCAbstractNode::find_child_by_id(int32_t id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
}

ZCObjectImpl* ZCAbstractNode::find_child_by_name(std::string_view name) const {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    auto it = by_name_.find(upper);
    return it == by_name_.end() ? nullptr : it->second.get();
}

// By ID: every child (also one kept out of the ID map by a taken ID), in ID
// order, ties in name order; so the list always has child_count() entries.
void ZCAbstractNode::list_children(std::vector<ZCObjectImpl*>& out, bool by_id) const {
    size_t first = out.size();
    for (const auto& entry : by_name_)
        out.push_back(entry.second.get());
    if (by_id)
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                         [](const ZCObjectImpl* a, const ZCObjectImpl* b) { return a->id() < b->id(); });
}

int32_t ZCAbstractNode::child_count() const {
    return static_cast<int32_t>(by_name_.size());
}

ZCDatabase::ZCDatabase(const ZCClass* cls) : ZCAbstractNode(cls, "Database") {}
ZCDatabase::~ZCDatabase() { destroy_children(); }

ZCRoot::ZCRoot(const ZCClass* cls) : ZCAbstractNode(cls, "Root") {}
ZCRoot::~ZCRoot() { destroy_children(); }
