// Parameter read 0x88, write 0x89 and the instance commands, as
// conversations with a drive whose parameters live in its parameter RAM
// (0x002000) and EEPROM (0x0F0000).
#include <gtest/gtest.h>

#include "tests/drivesim/Talker.h"

namespace {

using simtest::Talker;

// One Talker::Say input and the exact text it must return.
struct Step {
  const char* request;  // hex, "finish" or "wait MS"
  const char* answer;
};

// Steps run in order against one drive, so each step sees the state the earlier steps left.
struct Conversation {
  const char* name;
  std::vector<Step> steps;
};
// Names the conversation in gtest's failure output.
void PrintTo(const Conversation& c, std::ostream* os) { *os << c.name; }

// Word 0x00200E holds a Bool16 at bit 3 and a three-bit field at bit 8.
const char* const kParameters = R"(
param upid=0x0010 kind=u16 ram=0x002000 rom=0x0F0000 def=4 min=1 max=64 name=PolePairs
param upid=0x0011 kind=s16 ram=0x002002 rom=0x0F0002 def=-5 min=-100 max=100 run
param upid=0x0012 kind=s48 ram=0x002004 rom=0x0F0004 def=-2
param upid=0x0013 kind=string ram=0x00200A rom=0x0F000A def="AB" maxsize=4
param upid=0x0014 kind=bool16 ram=0x00200E rom=0x0F000E rambit=3 rombit=3 def=1
param upid=0x0015 kind=bits16 ram=0x00200E rom=0x0F000E rambit=8 rombit=8 width=3 def=5
param upid=0x0016 kind=u16 ram=0x002010 rom=0x0F0010 def=7 ro
param upid=0x0017 kind=u16 ram=0x002012 rom=0x0F0012 def=9 inst=1
param upid=0x0018 kind=s16 ram=0x000102 def=0 ro
)";

// In the answers below, the status bytes are: 03 for a request of the wrong length, 08 for an
// unknown UPID, and 09 for a bad selector or a copy the parameter lacks (0x0018 has no ROM
// address). 06 is for a read-only parameter, and 07 for a write while the program runs, except to
// 0x0011, which is marked run.
class ParameterCommand : public ::testing::TestWithParam<Conversation> {};

// Each conversation builds a fresh Talker from kParameters, so no state passes from one
// conversation to the next.
TEST_P(ParameterCommand, Conversation) {
  Talker talker(kParameters, true);
  // The request is added to any failure message, because one conversation holds many steps.
  for (const Step& step : GetParam().steps) EXPECT_EQ(talker.Say(step.request), step.answer) << step.request;
}

// As the steps show, selector 01 addresses RAM, 00 ROM and 02 both. RAM writes answer 89 00 at
// once, while ROM writes answer pending 89 01 and complete on "finish". PolePairs accepts 1..64,
// so 0x41 = 65 gives 0B. The s16 accepts -100 (9C FF) but refuses -101 (9B FF) and 101. Word
// 0x00200E reads 08 05 by default: bit 3 set for the Bool16, and 5 << 8 for the field. After
// writing 0 and 2 it reads 00 02.
INSTANTIATE_TEST_SUITE_P(
    Table, ParameterCommand,
    ::testing::Values(
        Conversation{"DefaultsLiveInMemory",
                     {{"88 00 10 00", "88 00 04 00"},
                      {"88 01 11 00", "88 00 FB FF"},
                      {"88 01 12 00", "88 00 FE FF FF FF FF FF"},
                      {"88 00 13 00", "88 00 41 42 00 00"},
                      {"88 01 14 00", "88 00 01 00"},
                      {"88 01 15 00", "88 00 05 00"},
                      {"30 00 20 00 10", "30 00 04 00 FB FF FE FF FF FF FF FF 41 42 00 00 08 05"},
                      {"30 00 00 0F 04", "30 00 04 00 FB FF"}}},
        Conversation{"RamWritesAnswerAtOnceRomWritesPending",
                     {{"89 01 10 00 08 00", "89 00"},
                      {"88 01 10 00", "88 00 08 00"},
                      {"88 00 10 00", "88 00 04 00"},
                      {"10 00 20 00", "10 00 08 00"},
                      {"89 02 10 00 40 00", "89 01"},
                      {"88 00 10 00", "88 00 04 00"},
                      {"finish", "89 00"},
                      {"30 00 00 0F 02", "30 00 40 00"},
                      {"88 01 10 00", "88 00 40 00"},
                      {"89 00 10 00 20 00", "89 01"},
                      {"finish", "89 00"},
                      {"88 01 10 00", "88 00 40 00"},
                      {"88 00 10 00", "88 00 20 00"}}},
        Conversation{"LimitsBySignedness",
                     {{"89 01 10 00 00 00", "89 0B"},
                      {"89 01 10 00 41 00", "89 0B"},
                      {"89 01 10 00 40 00", "89 00"},
                      {"89 01 11 00 9C FF", "89 00"},
                      {"89 01 11 00 9B FF", "89 0B"},
                      {"89 01 11 00 65 00", "89 0B"},
                      {"89 01 12 00 00 00 00 00 00 80", "89 00"},
                      {"88 01 12 00", "88 00 00 00 00 00 00 80"}}},
        Conversation{"StringsAndBits",
                     {{"89 01 13 00 58", "89 00"},
                      {"88 01 13 00", "88 00 58 00 00 00"},
                      {"89 01 13 00", "89 00"},
                      {"88 01 13 00", "88 00 00 00 00 00"},
                      {"89 01 13 00 31 32 33 34 35", "89 03"},
                      {"89 01 14 00 00 00", "89 00"},
                      {"89 01 15 00 02 00", "89 00"},
                      {"10 0E 20 00", "10 00 00 02"},
                      {"88 01 15 00", "88 00 02 00"},
                      {"89 01 15 00 08 00", "89 0B"},
                      {"89 01 14 00 02 00", "89 0B"}}},
        Conversation{"Refusals",
                     {{"88 01 10", "88 03"},
                      {"88 01 99 00", "88 08"},
                      {"88 02 10 00", "88 09"},
                      {"88 00 18 00", "88 09"},
                      {"89", "89 03"},
                      {"89 01 10 00 08", "89 03"},
                      {"89 01 99 00 08 00", "89 08"},
                      {"89 03 10 00 08 00", "89 09"},
                      {"89 01 16 00 01 00", "89 06"},
                      {"89 00 18 00 01 00", "89 09"},
                      {"20 00 20 01", "20 01"},
                      {"finish", "20 00"},
                      {"89 01 10 00 08 00", "89 07"},
                      {"89 01 11 00 01 00", "89 00"},
                      {"21", "21 00"},
                      {"89 01 10 00 08 00", "89 00"}}},
        Conversation{"InstanceCommands",
                     {{"89 06 01", "89 00"},
                      {"88 01 17 00", "88 00 00 00"},
                      {"88 00 17 00", "88 00 09 00"},
                      {"88 01 10 00", "88 00 04 00"},
                      {"89 08 01", "89 00"},
                      {"88 01 17 00", "88 00 09 00"},
                      {"89 09 01", "89 00"},
                      {"88 00 17 00", "88 00 00 00"},
                      {"89 06 04", "89 09"},
                      {"89 07 00", "89 09"},
                      {"89 06", "89 03"}}},
        Conversation{"ResetReloadsRamFromRom",
                     {{"89 01 10 00 08 00", "89 00"},
                      {"89 00 10 00 10 00", "89 01"},
                      {"finish", "89 00"},
                      {"22", "22 00"},
                      {"88 01 10 00", "88 00 10 00"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With the drive running, the write to PolePairs gets 07. Clearing refuse_while_running lets the
// same write through, and Set returns an empty string on success.
TEST(ParameterOptions, WritesWhileRunningAllowedWhenNotRefused) {
  Talker talker(kParameters, true);
  talker.Drive().SetRunning(true);
  EXPECT_EQ(talker.Say("89 01 10 00 08 00"), "89 07");
  ASSERT_EQ(talker.Drive().Options().Set("refuse_while_running", "0"), "");
  EXPECT_EQ(talker.Say("89 01 10 00 08 00"), "89 00");
}

// These table calls act on the simulator's values directly. The read-only flag of 0x16 does not
// stop SetValue; only the range of the u16 does.
TEST(ParameterControl, SetAndShowBypassTheRules) {
  Talker talker(kParameters, true);
  auto& table = talker.Drive().Parameters();
  std::string text;
  // -1 does not fit a u16, so it is refused with a message rather than wrapped.
  EXPECT_EQ(table.SetValue(0x16, drivesim::ParamCopy::Ram, "-1"), "value does not fit the parameter");
  EXPECT_EQ(table.SetValue(0x16, drivesim::ParamCopy::Ram, "100"), "");  // read-only binds the drive only
  ASSERT_EQ(table.ValueText(0x16, text), "");
  // Setting only the RAM copy leaves ROM at its default of 7.
  EXPECT_EQ(text, "ram=100 rom=7");
  ASSERT_EQ(table.ValueText(0x11, text), "");
  EXPECT_EQ(text, "ram=-5 rom=-5");
  ASSERT_EQ(table.ValueText(0x13, text), "");
  // String values come back in quotes.
  EXPECT_EQ(text, "ram=\"AB\" rom=\"AB\"");
  // An unknown UPID gives an error text in place of the empty string.
  EXPECT_EQ(table.ValueText(0x99, text), "unknown UPID");
}

}  // namespace
