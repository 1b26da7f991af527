// Small exports that sit beside the result sets: copying an array of 8-byte
// items, the unsupported query call, and a buffered-result family that the
// library keeps only as names (its calls do nothing).
#include <cstring>

#include "zcapi4.h"

extern "C" {

// memmove: nothing forbids a caller from passing overlapping arrays.
ZC_API int zc2_pointer_to_array(const void* source, void* destination, int n) {
    if (n < 0) return ZC_ERR_INVALID;
    if (n == 0) return 0;
    if (source == nullptr || destination == nullptr) return ZC_ERR_INVALID;
    std::memmove(destination, source, static_cast<size_t>(n) * 8);
    return 0;
}

ZC_API int zc2_select(void) { return ZC_ERR_NOT_AVAILABLE; }

// The buffered-result family takes whatever arguments it is given and
// ignores them.
ZC_API int zc2_exec(...) { return 0; }
ZC_API int zc2_buffer_open(...) { return 0; }
ZC_API int zc2_buffer_next(...) { return 0; }
ZC_API int zc2_buffer_get_status(...) { return 0; }
ZC_API int zc2_buffer_get_from_result(...) { return 0; }
ZC_API void zc2_buffer_close(...) {}
ZC_API void zc2_buffer_free_result(...) {}
ZC_API void zc2_buffer_set_int(...) {}
ZC_API void zc2_buffer_set_point(...) {}
ZC_API void zc2_buffer_set_string(...) {}

}  // extern "C"
