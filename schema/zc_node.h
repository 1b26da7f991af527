// Nodes of a connection's object tree. A node keeps its children in two
// maps over the same objects: by name (as stored, plain byte order) and by
// ID. A child enters the ID map only when it entered the name map and its
// ID was free. The tree's nodes own their children: ZCRoot (the top, ID -2,
// name ".") holds the databases of every server, each ZCDatabase its nodes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schema/zc_object.h"

class ZCAbstractNode : public ZCObjectImpl {
public:
    ~ZCAbstractNode() override;

    bool add_child(std::unique_ptr<ZCObjectImpl>& child) override;
    void remove_child(std::string_view name) override;
    ZCObjectImpl* find_child_by_id(int32_t id) const override;
    ZCObjectImpl* find_child_by_name(std::string_view name) const override;
    void list_children(std::vector<ZCObjectImpl*>& out, bool by_id) const override;
    int32_t child_count() const override;

protected:
    // Never built on its own: a tree holds ZCRoot and ZCDatabase.
    ZCAbstractNode(const ZCClass* cls, std::string_view type_name);
    void destroy_children();

private:
    std::map<std::string, std::unique_ptr<ZCObjectImpl>, std::less<>> by_name_;
    std::map<int32_t, ZCObjectImpl*> by_id_;
};

class ZCDatabase : public ZCAbstractNode {
public:
    explicit ZCDatabase(const ZCClass* cls);
    ~ZCDatabase() override;
};

class ZCRoot : public ZCAbstractNode {
public:
    explicit ZCRoot(const ZCClass* cls);
    ~ZCRoot() override;
};
