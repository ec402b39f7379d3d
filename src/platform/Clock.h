#pragma once
// Monotonic millisecond time base of the whole program. 64-bit, so deadlines
// never wrap (a 32-bit tick would fire timers early after 49.7 days).
#include <cstdint>

namespace platform {

int64_t NowMs();
// Microseconds on the same clock, for measurements only.
int64_t NowUs();

}  // namespace platform
