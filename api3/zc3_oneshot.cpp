// One-shot writers: a client of their own for one binary write of doubles
// (value type 4), then closed again. The udp names are the same calls:
// there is no other transport.
#include <cstdint>
#include <new>
#include <vector>

#include "zcapi4.h"

namespace {

// This is passed as the value-type argument of each write call.
constexpr int kDoubles = 4;
// This is passed as the timeout argument of zc2_init.
constexpr int kTimeout = 120;

// Times count by the low 32 bits of each element taken as a signed int,
// statuses by their low 16 bits.
double as_time(int64_t t) { return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(t))); }
// For example, 65537 keeps its low 16 bits and becomes 1, and 0x8000 becomes -32768.
short as_status(int s) { return static_cast<short>(static_cast<uint16_t>(static_cast<uint32_t>(s))); }

// Opens a client of its own and runs write with a status buffer of count entries and an error
// buffer of count + 1. The client is closed on every path, including when allocation fails. It
// returns write's code, ZC_ERR_INVALID for a negative count, or ZC_ERR_NO_OBJECT when zc2_init
// gives no client.
template <typename Write>
int one_shot(const char* host, int port, int count, Write write) {
    if (count < 0) return ZC_ERR_INVALID;
    static char user[] = "sis";
    static char password[] = "deveruzer";
    static char empty[] = "";
    ZCClient* client = zc2_init(0, host, port, kTimeout, user, password, empty, 0);
    if (!client) return ZC_ERR_NO_OBJECT;
    // This starts as the no-memory code, so a throw while building the vectors still reports that
    // code after the close.
    int rc = ZC_ERR_NO_MEMORY;
    try {
        std::vector<short> statuses(static_cast<size_t>(count));
        std::vector<int> errors(static_cast<size_t>(count) + 1);
        rc = write(client, statuses, errors);
    } catch (const std::bad_alloc&) {
        rc = ZC_ERR_NO_MEMORY;
    }
    zc2_close(client);
    return rc;
}

// out must already hold count elements; one_shot sizes it that way.
void convert_statuses(const int* in, int count, std::vector<short>& out) {
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = as_status(in[i]);
}

// For example, the time 0x100000005 becomes 5.0, and 0xFFFFFFFF becomes -1.0.
std::vector<double> convert_times(const int64_t* in, int count) {
    std::vector<double> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = as_time(in[i]);
    return out;
}

// With a count of zero or below, no array is checked, so null arrays pass here. A negative count
// is then turned away by one_shot.
bool arrays_given(int count, std::initializer_list<const void*> arrays) {
    if (count <= 0) return true;
    for (const void* a : arrays)
        if (!a) return false;
    return true;
}

}  // namespace

extern "C" {

ZC_API int zc3_tcp_write_value(const char* host, int port, const int* ids, const int64_t* times, int count,
                               const int* statuses, const double* values) {
    if (!arrays_given(count, {ids, times, statuses, values})) return ZC_ERR_INVALID;
    return one_shot(host, port, count, [&](ZCClient* c, std::vector<short>& st, std::vector<int>& errors) {
        convert_statuses(statuses, count, st);
        // tm lives until the lambda returns, so its data pointer stays valid for the whole write.
        const std::vector<double> tm = convert_times(times, count);
        return zc2_write_cache(c, kDoubles, count, ids, tm.data(), st.data(), values, errors.data());
    });
}

ZC_API int zc3_tcp_write_history(const char* host, int port, int id, const int64_t* times, int count,
                                 const int* statuses, const double* values) {
    if (!arrays_given(count, {times, statuses, values})) return ZC_ERR_INVALID;
    return one_shot(host, port, count, [&](ZCClient* c, std::vector<short>& st, std::vector<int>& errors) {
        convert_statuses(statuses, count, st);
        const std::vector<double> tm = convert_times(times, count);
        // One id with count time stamps. The time, status and value arrays run in step.
        return zc2_write_cache_one(c, kDoubles, id, count, tm.data(), st.data(), values, errors.data());
    });
}

ZC_API int zc3_tcp_write_history_multi(const char* host, int port, int time, const int* ids, int count,
                                       const int* statuses, const double* values) {
    if (!arrays_given(count, {ids, statuses, values})) return ZC_ERR_INVALID;
    return one_shot(host, port, count, [&](ZCClient* c, std::vector<short>& st, std::vector<int>& errors) {
        convert_statuses(statuses, count, st);
        // One time for every id, passed as a double as it stands, without the 32-bit wrapping that
        // as_time applies.
        return zc2_write_snap(c, kDoubles, count, ids, static_cast<double>(time), st.data(), values, errors.data());
    });
}

// The udp calls forward unchanged to the tcp calls.
ZC_API int zc3_udp_write_value(const char* host, int port, const int* ids, const int64_t* times, int count,
                               const int* statuses, const double* values) {
    return zc3_tcp_write_value(host, port, ids, times, count, statuses, values);
}

ZC_API int zc3_udp_write_history(const char* host, int port, int id, const int64_t* times, int count,
                                 const int* statuses, const double* values) {
    return zc3_tcp_write_history(host, port, id, times, count, statuses, values);
}

ZC_API int zc3_udp_write_history_multi(const char* host, int port, int time, const int* ids, int count,
                                       const int* statuses, const double* values) {
    return zc3_tcp_write_history_multi(host, port, time, ids, count, statuses, values);
}

}  // extern "C"
