// zccli browse [NAME]: the schema as a tree. Without a name every database
// of the cluster with its nodes and their points; with "DB" one database,
// with "DB.NODE" one node. Points show their type, unit and description.
#include <algorithm>
#include <cstdio>

#include "zccli.h"
#include "zccli_objects.h"

namespace zccli {

namespace {

// Shared through the whole recursion. The failure count lets the exit code report a child listing
// that failed anywhere in the tree.
struct Browse {
    ZCClient* client;
    int failures = 0;
};

// The name is padded to the widest sibling name, followed by the kind, the "EU" field and the "ED"
// field.
void print_point(ZCObject* point, const std::string& indent, bool last, size_t width) {
    const std::string name = field_text(point, "PN");
    std::printf("%s%s %-*s  %-3s  %-8s  %s\n", indent.c_str(), last ? "`--" : "|--",
                static_cast<int>(width), name.c_str(),
                kind_name(zc2_get_object_type(point)).c_str(), field_text(point, "EU").c_str(),
                field_text(point, "ED").c_str());
}

// The children of `path`, each a line under `indent`; nodes recurse into
// their points.
void print_children(Browse& b, const std::string& path, const std::string& indent) {
    ObjectList children;
    int rc = zc2_get_child(b.client, path.c_str(), children.count_out(), children.objects_out());
    // A failed listing becomes one placeholder line in the tree and is counted; the siblings of
    // `path` still print.
    if (rc != 0) {
        std::printf("%s`-- (children not available: %d, %s)\n", indent.c_str(), rc, explain(rc));
        ++b.failures;
        return;
    }
    // The width is computed per listing, so names align only among the children of one parent.
    size_t width = 0;
    for (int i = 0; i < children.size(); ++i)
        width = std::max(width, field_text(children[i], "PN").size());
    for (int i = 0; i < children.size(); ++i) {
        ZCObject* child = children[i];
        // The last child gets "`--". Its subtree is then indented with spaces instead of "|", so
        // no stray branch line runs below it.
        const bool last = i + 1 == children.size();
        // Objects of type 32 or above are printed as points. Of the rest, only type 16 is
        // descended into; any other type prints as a plain line.
        if (zc2_get_object_type(child) >= 32) {
            print_point(child, indent, last, width);
            continue;
        }
        const std::string name = field_text(child, "PN");
        std::printf("%s%s %s  %s\n", indent.c_str(), last ? "`--" : "|--", name.c_str(),
                    field_text(child, "ED").c_str());
        // Child paths join with '.', so "DB" and "N1" give "DB.N1".
        if (zc2_get_object_type(child) == 16)
            print_children(b, path + "." + name, indent + (last ? "    " : "|   "));
    }
}

void print_database(Browse& b, ZCObject* database) {
    const std::string name = field_text(database, "PN");
    std::printf("%s (database %s)  %s\n", name.c_str(), field_text(database, "ID").c_str(),
                field_text(database, "ED").c_str());
    print_children(b, name, "");
}

// A failed database listing ends the command at once. Failed child listings only lower the exit
// code.
int browse_all(Browse& b) {
    ObjectList databases;
    int rc = zc2_get_database(b.client, databases.count_out(), databases.objects_out());
    if (rc != 0) {
        report_failure("listing the databases", rc);
        return kExitFailed;
    }
    if (databases.size() == 0) std::printf("(no databases)\n");
    for (int i = 0; i < databases.size(); ++i) print_database(b, databases[i]);
    return b.failures == 0 ? kExitOk : kExitFailed;
}

}  // namespace

int browse(ZCClient* client, const Options&, const std::vector<std::string>& args) {
    // At most one argument is taken, and it must not look like an option. It is printed and listed
    // as given, without upper-casing.
    if (args.size() > 1 || (!args.empty() && args[0].rfind("--", 0) == 0)) {
        std::fprintf(stderr, "usage: zccli browse [DATABASE | DATABASE.NODE]\n");
        return kExitUsage;
    }
    Browse b{client};
    if (args.empty()) return browse_all(b);
    std::printf("%s\n", args[0].c_str());
    print_children(b, args[0], "");
    return b.failures == 0 ? kExitOk : kExitFailed;
}

}  // namespace zccli
