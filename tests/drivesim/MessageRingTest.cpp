// The message ring 0x04: the three queries, the records the drive writes for
// its own events, wrap-around, epochs and the faults of the control socket.
#include <gtest/gtest.h>

#include "tests/drivesim/Talker.h"

namespace {

using simtest::Talker;

TEST(MessageRing, QueriesDescribeTheRing) {
  Talker talker;
  EXPECT_EQ(talker.Say("04 01"), "04 00 01 10");
  EXPECT_EQ(talker.Say("04 02"), "04 00 00 60 00 00 04");
  EXPECT_EQ(talker.Say("04 03"), "04 00 10 00 01 00 00 00");  // the power-on record
  EXPECT_EQ(talker.Say("30 00 60 00 10"), "30 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  for (const char* bad : {"04", "04 01 00"}) EXPECT_EQ(talker.Say(bad), "04 03") << bad;
  for (const char* bad : {"04 00", "04 04"}) EXPECT_EQ(talker.Say(bad), "04 09") << bad;
}

TEST(MessageRing, DriveEventsLeaveRecords) {
  Talker talker("param upid=0x0010 kind=u16 ram=0x002000 rom=0x0F0000 def=4\n", true);
  EXPECT_EQ(talker.Say("wait 70000"), "");  // 0x00011170 ms
  for (const char* request : {"20 00 20 01", "finish", "21", "23 00 00 03", "finish", "89 02 10 00 05 00",
                              "finish", "22"}) {
    talker.Say(request);
  }
  EXPECT_EQ(talker.Say("04 03"), "04 00 60 00 06 00 00 00");
  const char* const records =
      "30 00 "
      "02 00 01 00 70 11 01 00 00 00 00 00 00 00 00 00 "   // program started
      "02 00 00 00 70 11 01 00 00 00 00 00 00 00 00 00 "   // stopped
      "06 00 03 00 70 11 01 00 03 00 00 00 03 00 00 00 "   // sector 3 at 0x030000 erased
      "05 00 10 00 70 11 01 00 10 00 02 00 00 00 00 00 "   // parameter 0x0010 written to both
      "04 00 00 00 70 11 01 00 00 00 00 00 00 00 00 00";   // reset
  EXPECT_EQ(talker.Say("30 10 60 00 50"), records);
  EXPECT_EQ(talker.Say("22"), "22 00");  // the ring outlives a reset
  EXPECT_EQ(talker.Say("04 03"), "04 00 70 00 07 00 00 00");
}

TEST(MessageRing, WrapsEpochsAndFaults) {
  Talker talker;
  auto& ring = talker.Drive().Messages();
  ring.Burst(70);  // 71 records in a ring of 64
  EXPECT_EQ(talker.Say("04 03"), "04 00 70 00 40 00 00 00");
  ring.EpochStep();
  EXPECT_EQ(talker.Say("04 03"), "04 00 80 00 40 00 01 00");
  EXPECT_EQ(talker.Say("30 70 60 00 04"), "30 00 03 00 00 00");

  // Two records arrive while the reader is inside the ring, none afterwards.
  ring.WriteDuringRead(2);
  EXPECT_EQ(talker.Say("30 00 10 00 02"), "30 00 EF BE");  // outside the ring: nothing yet
  EXPECT_EQ(talker.Say("04 03"), "04 00 80 00 40 00 01 00");
  EXPECT_EQ(talker.Say("30 00 60 00 02"), "30 00 FF 00");
  EXPECT_EQ(talker.Say("04 03"), "04 00 A0 00 40 00 01 00");
  EXPECT_EQ(talker.Say("30 00 60 00 02"), "30 00 FF 00");
  EXPECT_EQ(talker.Say("04 03"), "04 00 A0 00 40 00 01 00");

  ring.AnswerMsgSize(0);
  EXPECT_EQ(talker.Say("04 01"), "04 00 01 00");
  ring.Clear();
  EXPECT_EQ(talker.Say("04 03"), "04 00 00 00 00 00 01 00");
}

TEST(MessageRing, DriveWithoutRoomForItHasNone) {
  Talker talker("region ram 0 0xFF ram\n");
  EXPECT_FALSE(talker.Drive().HasMessageRing());
  EXPECT_EQ(talker.Say("04 01"), "04 02");
  EXPECT_EQ(talker.Say("84 21"), "84 02");
}

}  // namespace
