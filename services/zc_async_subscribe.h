// zc2_async_subscribe and _tags without their C shells (they may throw
// std::bad_alloc; the exports catch it).
#pragma once

#include "services/zc_async.h"

namespace zc {

int async_subscribe(ZCAsync& a, unsigned count, const int64_t* ids, bool add);
int async_subscribe_tags(ZCAsync& a, unsigned count, const char* const* names, bool add);

}  // namespace zc
