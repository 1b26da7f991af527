// Building the requests of the second-generation calls. Every builder
// returns false when memory ran out; the caller then drops the request.
#pragma once

#include <string>

#include "zcapi4.h"

namespace zc3 {

// A request with "Reqid" = "1" and "Action"; null when memory runs out.
service_t* new_request(const char* action);
// Attaches a table of that name ("Table" follows it) with the one column
// "*" (type 0), or without columns when `all_columns` is false.
bool attach_table(service_t* request, const char* name, bool all_columns);
// The ids as 64-bit integer keys; a negative count or null ids add none.
bool set_id_keys(service_t* request, const int* ids, int count);
// The group's members as text keys (column 0 of each row read as text; a
// row without a value names nothing and is left out).
bool set_group_keys(service_t* request, ZCBaseObject* group);
// "%Y-%m-%d %H:%M:%S" of a time in the local zone; false when it has no
// local form.
bool time_text(int time, std::string& out);
// An option holding a time text; false also when the time has no local
// form.
bool set_time_option(service_t* request, const char* key, int time);
// An option holding an integer in decimal ("%d").
bool set_decimal_option(service_t* request, const char* key, int value);
// "Update", "Insert", "Delete" for 0, 1, 2; empty otherwise.
const char* action_name(int code);

// The result of a built request, or null (the request dropped) when
// building failed.
ZC3Result* result_of(ZCClient* server, service_t* request, bool built);

}  // namespace zc3
