// A resolver seam for connect tests. The test program defines getaddrinfo
// and freeaddrinfo itself (the endpoint is linked in statically, so its calls
// land here); names registered below get a made-up answer, every other name
// goes to the system resolver. This makes several-address answers, address
// order and every resolver failure reproducible on any machine.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace fake_dns {

// One address of an answer. Each carries its own port: the service asked for
// is recorded but not applied, so one answer can mix listening, refusing and
// silent ports.
struct Address {
    int family = AF_INET;        // an unknown family makes socket() fail
    sockaddr_storage addr{};
    socklen_t length = 0;
};

Address ipv4_loopback(int port);
Address ipv6_loopback(int port);
Address unknown_family();

void answer(const std::string& host, std::vector<Address> addresses);
void fail(const std::string& host, int eai);
void clear();

// What the last faked lookup was asked.
struct Query {
    std::string service;
    addrinfo hints{};
    bool had_hints = false;
};
Query last_query();

}  // namespace fake_dns
