/*
 * Checks the Timer script class: IsExpired and TicksToGo before, during and after an interval, and
 * with intervals at the ends of the 64-bit range.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/script/host/HostFilesKit.h"

namespace {

using TimerTest = HostFilesTest;

int64_t Number(const std::string& text) { return std::stoll(text); }

TEST_F(TimerTest, ANewTimerIsExpiredAndAStartedOneCountsDown) {
  EXPECT_EQ(Run("/t Timer def t.IsExpired"), "#1");
  const std::string ticks = Run("/t Timer def 1000 t.Start t.IsExpired t.TicksToGo");
  // '#0 ' is IsExpired answering false; the rest is TicksToGo, which must lie between 900 and 1000
  // just after a Start of 1000.
  ASSERT_EQ(ticks.substr(0, 3), "#0 ");
  const int64_t first = Number(ticks.substr(3));
  EXPECT_GE(first, 900);
  EXPECT_LE(first, 1000);
  const std::string later = Run("/t Timer def 30 t.Start 60 wait t.IsExpired t.TicksToGo");
  ASSERT_EQ(later.substr(0, 3), "#1 ");
  EXPECT_LT(Number(later.substr(3)), 0);
}

// Deadlines are 64-bit and saturate instead of wrapping into the past.
TEST_F(TimerTest, HugeIntervalsNeverWrap) {
  EXPECT_EQ(Run("/t Timer def 9223372036854775807 t.Start t.IsExpired t.TicksToGo 0 gt"), "#0 #1");
  // 3000000000 is beyond 32 bits and must still lie in the future.
  EXPECT_EQ(Run("/t Timer def 3000000000 t.Start t.IsExpired"), "#0");
  EXPECT_EQ(Run("/t Timer def -9223372036854775807 t.Start t.IsExpired t.TicksToGo 0 lt"), "#1 #1");
}

}  // namespace
