/*
 * Replaces getaddrinfo and freeaddrinfo with C-linkage versions that check a mutex-guarded table
 * of host entries first, and otherwise forward to the next definition found through
 * dlsym(RTLD_NEXT). answer and fail fill the table and clear empties it. A lookup that hits the
 * table records its query, then returns either the stored error code or a newly built addrinfo
 * list whose head is remembered in issued. freeaddrinfo frees a list here only when its head is in
 * issued, and hands every other pointer to the forwarded function.
 */
#include "fake_resolver.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "loopback.h"

namespace fake_dns {
namespace {

struct Entry {
    int eai = 0;
    std::vector<Address> addresses;
};

std::mutex mu;
std::map<std::string, Entry> table;
// Remembering heads lets freeaddrinfo tell lists built here from lists built by the system
// resolver.
std::set<addrinfo*> issued;  // heads of answers made here
// Overwritten only by lookups that hit the table, so system lookups leave it alone.
Query last;

// Appends through a pointer to the last next field, which keeps the answer's order. An empty
// vector yields nullptr. Each node owns a heap copy of its address, which free_list releases.
addrinfo* make_list(const std::vector<Address>& addresses) {
    addrinfo* head = nullptr;
    addrinfo** tail = &head;
    for (const Address& a : addresses) {
        auto* ai = new addrinfo{};
        auto* ss = new sockaddr_storage(a.addr);
        ai->ai_family = a.family;
        ai->ai_socktype = SOCK_STREAM;
        ai->ai_protocol = IPPROTO_TCP;
        ai->ai_addrlen = a.length;
        ai->ai_addr = reinterpret_cast<sockaddr*>(ss);
        *tail = ai;
        tail = &ai->ai_next;
    }
    return head;
}

void free_list(addrinfo* ai) {
    while (ai != nullptr) {
        addrinfo* next = ai->ai_next;
        // ai_addr was allocated as a sockaddr_storage, so it is deleted as that type.
        delete reinterpret_cast<sockaddr_storage*>(ai->ai_addr);
        delete ai;
        ai = next;
    }
}

}  // namespace

Address ipv4_loopback(int port) {
    Address a;
    sockaddr_in a4 = loopback4(port);
    std::memcpy(&a.addr, &a4, sizeof a4);
    a.length = sizeof a4;
    return a;
}

Address ipv6_loopback(int port) {
    Address a;
    a.family = AF_INET6;
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&a.addr);
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(static_cast<uint16_t>(port));
    a6->sin6_addr = in6addr_loopback;
    a.length = sizeof *a6;
    return a;
}

Address unknown_family() {
    Address a;
    a.family = 4242;
    a.addr.ss_family = 4242;
    a.length = sizeof(sockaddr_in);
    return a;
}

void answer(const std::string& host, std::vector<Address> addresses) {
    std::lock_guard<std::mutex> lock(mu);
    table[host] = Entry{0, std::move(addresses)};
}

void fail(const std::string& host, int eai) {
    std::lock_guard<std::mutex> lock(mu);
    table[host] = Entry{eai, {}};
}

void clear() {
    std::lock_guard<std::mutex> lock(mu);
    table.clear();
}

Query last_query() {
    std::lock_guard<std::mutex> lock(mu);
    return last;
}

}  // namespace fake_dns

using namespace fake_dns;

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** res) {
    {
        std::lock_guard<std::mutex> lock(mu);
        // A null node never matches the table and goes to the system resolver.
        auto it = node != nullptr ? table.find(node) : table.end();
        if (it != table.end()) {
            // The query is recorded before the error check, so failing entries are recorded too.
            last = Query{service != nullptr ? service : "", hints ? *hints : addrinfo{},
                         hints != nullptr};
            if (it->second.eai != 0) return it->second.eai;
            *res = make_list(it->second.addresses);
            // An empty answer stores nullptr here, and a later freeaddrinfo(nullptr) just erases
            // it.
            issued.insert(*res);
            return 0;
        }
    }
    using Fn = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // Looked up once, on the first call that misses the table.
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(node, service, hints, res);
}

extern "C" void freeaddrinfo(addrinfo* ai) {
    {
        std::lock_guard<std::mutex> lock(mu);
        if (issued.erase(ai) != 0) {
            free_list(ai);
            return;
        }
    }
    using Fn = void (*)(addrinfo*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "freeaddrinfo"));
    real(ai);
}
