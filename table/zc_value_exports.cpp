// Exported helpers of typed values.
#include <cstdlib>

#include "zcapi4.h"

extern "C" ZC_API void zc2_free_value(TypedValue* value) {
    // Arena records belong to their table and go with it.
    if (!value || (value->flags & VALUE_FLAG_ARENA)) return;
    if (value->type > VALUE_DATETIME && value->payload.bytes) std::free(value->payload.bytes);
    std::free(value);
}
