// Test-only: shortens the receive thread's waits for subscriptions opened
// afterwards (the library's own build never calls it, and like every
// internal name it is not exported). Pass zc::AsyncTiming{} to restore.
#pragma once

#include "services/zc_async.h"

namespace zc {

void set_async_timing_for_tests(const AsyncTiming& timing);

}  // namespace zc
