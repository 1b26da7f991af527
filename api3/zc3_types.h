// The records behind the second-generation handles: a result (a prepared
// request bound to a server) and the two kinds of iterator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zcapi4.h"

struct ZC3Result {
    // The server whose primary connection carries the request; the request
    // is owned.
    ZCClient* server = nullptr;
    service_t* request = nullptr;
    ~ZC3Result();
};

struct ZC3Iterator {
    enum Kind : int { kRequest = 0, kResult = 1 };

    // A value given to a request iterator before its first row exists.
    struct Pending {
        int type = 0;  // VALUE_INT32, VALUE_DOUBLE or VALUE_STRING
        int64_t integer = 0;
        double real = 0;
        std::string text;
    };

    int kind = kRequest;
    // kind 0
    service_t* request = nullptr;  // not owned
    int position = -1;             // the last column written
    int columns = 0;
    bool template_done = false;
    std::vector<Pending> pending;
    // kind 1
    service_t* response = nullptr;  // owned, with its table
    ZCBaseObject* table = nullptr;
    uint32_t row_count = 0;
    uint32_t column_count = 0;
    uint32_t current_row = 0;

    ~ZC3Iterator();
};

namespace zc3 {

// A new result for a request built here (ownership passes); the request is
// destroyed when the result cannot be made.
ZC3Result* make_result(ZCClient* server, service_t* request);

// Sends a request with its table rows and reads the response header on the
// server's primary connection (LZ4 frame blocks); 0 or the failure code,
// `response` null on failure.
int exchange(ZCClient* server, service_t* request, service_t*& response);
// Reads every row batch of a response with a table until its end marker;
// 0 or the failure code (rows read before a failure stay).
int read_rows(ZCClient* server, service_t& response);
// Marks the primary connection broken after an exchange that failed
// midway, so the next one starts on a fresh connection.
void abandon(ZCClient* server);

// The first zc3_iterator_next of a request iterator ends its template;
// later ones do nothing. 0.
int request_next(ZC3Iterator& it);

}  // namespace zc3
