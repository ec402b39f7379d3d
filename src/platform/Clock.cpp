#include "platform/Clock.h"

#include <chrono>

namespace platform {

// steady_clock never jumps with wall-clock changes. Its epoch is unspecified, so only differences
// between readings mean anything.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t NowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
