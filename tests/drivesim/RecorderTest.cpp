// The recorder: queries 0x84, settings 0x85, control 0x86 and the 0x87
// events, with recordings of the millisecond tick (0x000100) on the test's
// clock. "wait MS" shows the events the drive sent meanwhile.
#include <gtest/gtest.h>

#include "tests/drivesim/Talker.h"

namespace {

using simtest::Talker;

// One Say input and the exact reply. An empty reply means nothing arrived.
struct Step {
  const char* request;
  const char* answer;
};

// Steps share one drive and run in order, so each step depends on the settings that earlier steps
// left.
struct Conversation {
  const char* name;
  std::vector<Step> steps;
};
// Names the conversation in gtest's failure output.
void PrintTo(const Conversation& c, std::ostream* os) { *os << c.name; }

// In the table, status 03 marks a request of the wrong length and 09 a refused value. A4 and A5
// mark settings or an arm the recorder cannot fit.
class RecorderCommand : public ::testing::TestWithParam<Conversation> {};

// A fresh default Talker per conversation, so recorder settings never carry over between
// conversations.
TEST_P(RecorderCommand, Conversation) {
  Talker talker;
  // The request is added to any failure message, because one conversation holds many steps.
  for (const Step& step : GetParam().steps) EXPECT_EQ(talker.Say(step.request), step.answer) << step.request;
}

// 10 samples 1 ms apart (divider 1000 × 1 µs) of the tick counter on channel 0.
#define TICK_CHANNEL_SETUP(DELAY, MODE)                                                             \
  {"85 00 08", "85 00"}, {"85 02 E8 03 " DELAY, "85 00"}, {"85 03 0A 00", "85 00"},               \
      {"85 01 " MODE, "85 00"}, {"85 40 01 84", "85 00"}, {"85 41 00 00 01 00 00", "85 00"}

INSTANTIATE_TEST_SUITE_P(
    Table, RecorderCommand,
    ::testing::Values(
        Conversation{"Queries",
                     {{"84 21", "84 00 E8 03 00 00 00 20 04 02"},
                      {"84 60 03", "84 00 00 00 13"},
                      {"84 60 04", "84 09"},
                      {"84 20", "84 00 00 00"},
                      {"84 22", "84 09"},
                      {"84 20 00", "84 03"},
                      {"84", "84 03"}}},
        Conversation{"SettingRefusals",
                     {{"85", "85 03"},
                      {"85 00 07", "85 09"},
                      {"85 07 00", "85 09"},
                      {"85 01 03", "85 09"},
                      {"85 02 00 00 00 00", "85 09"},
                      {"85 02 01 00", "85 03"},
                      {"85 03 01 00", "85 A4"},
                      {"85 03 01 20", "85 A4"},
                      {"85 03 00 20", "85 00"},
                      {"85 02 01 00 00 E0", "85 00"},
                      {"85 03 FF 1F", "85 A5"},
                      {"85 40 03 84", "85 09"},
                      {"85 40 10 84", "85 09"},
                      {"85 40 01 85", "85 09"},
                      {"85 40 01 C0", "85 00"},
                      {"85 41 04 00 01 00 00", "85 09"},
                      {"85 41 00 00 01 00", "85 03"},
                      {"85 80 02 00 00 00 00 00 00", "85 09"},
                      {"85 80 00 88 04 00 01 00 05", "85 03"},
                      {"85 80 00 88 08 00 01 00 05 00", "85 09"},
                      {"85 80 00 00 00 00 00 00 01", "85 09"},
                      {"85 80 01 C0 01 45 23 01 03", "85 00"},
                      {"86", "86 03"},
                      {"86 02", "86 09"}}},
        Conversation{"ArmNeedsSamplesAndRoomForThePretrigger",
                     {{"86 00", "86 A4"},
                      {"85 03 04 00", "85 00"},
                      {"85 02 01 00 FB FF", "85 00"},
                      {"86 00", "86 A5"},
                      // The trigger sample is recorded: a pretrigger of all 4 samples is too large.
                      {"85 02 01 00 FC FF", "85 00"},
                      {"86 00", "86 A5"},
                      {"85 03 04 00", "85 A5"},
                      {"85 02 01 00 FD FF", "85 00"},
                      {"86 00", "86 00"}}},
        Conversation{"ImmediateRecording",
                     {TICK_CHANNEL_SETUP("00 00", "05"),
                      {"86 00", "86 00"},
                      {"84 20", "84 00 0C 00"},
                      {"wait 5", "87 00"},
                      {"wait 5", "87 02"},
                      {"84 20", "84 00 01 00"},
                      {"84 23", "84 00 00 00"},
                      {"84 24", "84 00 00 00"},
                      {"84 25", "84 00 0A 00"},
                      {"30 00 00 10 14", "30 00 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00"}}},
        Conversation{"TriggerWithPretrigger",
                     {TICK_CHANNEL_SETUP("FC FF", "00"),
                      {"85 80 00 88 04 00 01 00 05 00", "85 00"},  // tick > 5
                      {"86 00", "86 00"},
                      {"84 20", "84 00 04 00"},
                      {"wait 5", ""},
                      {"wait 5", "87 00"},
                      {"84 20", "84 00 0C 00"},
                      {"wait 5", "87 02"},
                      {"84 24", "84 00 04 00"},
                      {"84 25", "84 00 0A 00"},
                      {"30 00 00 10 14", "30 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00"}}},
        Conversation{"PretriggerBeforeArmingIsNotValid",
                     {TICK_CHANNEL_SETUP("FC FF", "05"),
                      {"86 00", "86 00"},
                      {"wait 5", "87 00 | 87 02"},
                      {"84 23", "84 00 00 00"},
                      {"84 24", "84 00 00 00"},
                      {"84 25", "84 00 06 00"},
                      {"30 00 00 10 14", "30 00 00 00 01 00 02 00 03 00 04 00 05 00 00 00 00 00 00 00 00 00"}}},
        Conversation{"BitTrigger",
                     {TICK_CHANNEL_SETUP("00 00", "00"),
                      {"85 03 02 00", "85 00"},
                      {"85 80 01 C0 01 45 23 01 03", "85 00"},  // bit 3 of erased flash at 0x012345
                      {"86 00", "86 00"},
                      {"wait 5", "87 00 | 87 02"},
                      {"30 00 00 10 04", "30 00 01 00 02 00"}}},
        Conversation{"StopPrepareAndReset",
                     {TICK_CHANNEL_SETUP("00 00", "04"),  // AND of no trigger: never fires
                      {"86 00", "86 00"},
                      {"wait 50", ""},
                      {"84 20", "84 00 04 00"},
                      {"86 03", "86 00"},
                      {"84 20", "84 00 02 00"},
                      {"86 01", "86 00"},
                      {"84 20", "84 00 00 00"},
                      {"86 00", "86 00"},
                      {"22", "22 00"},
                      {"84 20", "84 00 00 00"},
                      {"86 00", "86 A4"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// SetRingStart(3) puts the first chronological sample at index 3, which 84 23 then reports.
TEST(Recorder, RingStartAndOverridesOfTheNextRecording) {
  Talker talker;
  talker.Drive().Scope().SetRingStart(3);
  for (const char* request : {"85 00 08", "85 02 E8 03 00 00", "85 03 0A 00", "85 01 05", "85 40 01 84",
                              "85 41 00 00 01 00 00", "86 00"}) {
    // substr(3) drops the command byte and its space, so only the status byte of each answer is
    // compared.
    ASSERT_EQ(talker.Say(request).substr(3), "00") << request;
  }
  EXPECT_EQ(talker.Say("wait 10"), "87 00 | 87 02");
  EXPECT_EQ(talker.Say("84 23"), "84 00 03 00");
  // Chronological sample j sits at index (3 + j) mod 10.
  EXPECT_EQ(talker.Say("30 00 00 10 14"), "30 00 07 00 08 00 09 00 00 00 01 00 02 00 03 00 04 00 05 00 06 00");

  // Next() holds overrides for the next recording only. The status is reported as 2, and a trigger
  // position of -7 reads as F9 FF. fill false leaves the buffer untouched, and events false
  // suppresses the 87 events during the wait.
  auto& next = talker.Drive().Scope().Next();
  next.status = 2;
  next.trigPos = -7;
  next.fill = false;
  next.events = false;
  EXPECT_EQ(talker.Say("86 00"), "86 00");
  EXPECT_EQ(talker.Say("wait 20"), "");
  EXPECT_EQ(talker.Say("84 20"), "84 00 02 00");
  EXPECT_EQ(talker.Say("84 24"), "84 00 F9 FF");
  // The first sample is still 7, the value the previous recording left at index 0.
  EXPECT_EQ(talker.Say("30 00 00 10 02"), "30 00 07 00");  // the buffer kept the last recording
}

TEST(Recorder, ChannelBuffersBoundTheSamples) {
  // With 256 bytes per channel and two-byte tick samples, 0x81 = 129 samples need 258 bytes, while
  // 0x80 = 128 fill exactly 256. The limit is checked both when a channel is added and when the
  // sample count is raised. A count alone is accepted while no channel exists.
  Talker talker("recorder stride=0x100\n", true);  // 256 bytes per channel
  for (auto [request, answer] : {std::pair{"85 03 81 00", "85 00"}, {"85 40 01 84", "85 A4"},
                                 {"85 03 80 00", "85 00"}, {"85 40 01 84", "85 00"}, {"85 03 81 00", "85 A4"},
                                 {"84 60 01", "84 00 00 01 10"}}) {
    EXPECT_EQ(talker.Say(request), answer) << request;
  }
}

TEST(Recorder, BasePeriodChangeIsAnnounced) {
  Talker talker;
  std::string events;
  // The event sender is replaced by a hook that keeps the last event body as hex.
  talker.Drive().Scope().sendEvent = [&](const simtest::Bytes& body) { events = simtest::ToHex(body); };
  talker.Drive().Scope().SetBasePeriod(2000);
  // 2000 = 0x07D0 goes out little-endian as D0 07. 84 21 then reports the same value in its first
  // field, where it read E8 03 (1000) before.
  EXPECT_EQ(events, "87 03 D0 07 00 00");
  EXPECT_EQ(talker.Say("84 21"), "84 00 D0 07 00 00 00 20 04 02");
}

}  // namespace
