#include <gtest/gtest.h>

#include "runtime/MxTimer.h"

namespace {

// The timer thread starts on first use and would otherwise still run at exit.
class RuntimeEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { TMxTimerQueue::Instance().Shutdown(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
  return RUN_ALL_TESTS();
}
