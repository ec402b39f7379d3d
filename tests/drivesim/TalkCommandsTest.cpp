// The talk command table: each case is a short conversation with a fresh
// drive of the built-in image, request → answer, in hexadecimal. "finish"
// completes the last pending command and shows its final answer.
#include <gtest/gtest.h>

#include "tests/drivesim/Talker.h"

namespace {

using simtest::FromHex;
using simtest::Talker;
using simtest::ToHex;

// One exchange: the request is passed to Talker::Say as written, and the answer must equal Say's
// returned text exactly, spacing and upper case included.
struct Step {
  const char* request;  // hex, or "finish"
  const char* answer;   // hex, or "silent"
};

// The name becomes the test's name through the generator below, so names must be unique and usable
// as identifiers.
struct Conversation {
  const char* name;
  std::vector<Step> steps;
};
// Lets googletest print a parameter in failure messages by its name rather than trying to print
// the steps vector.
void PrintTo(const Conversation& c, std::ostream* os) { *os << c.name; }

class TalkCommand : public ::testing::TestWithParam<Conversation> {};

// Each conversation gets its own Talker, so steps see the effects of earlier steps of the same
// conversation but never those of another; EXPECT_EQ lets later steps still run after a mismatch,
// with the request shown for context.
TEST_P(TalkCommand, Conversation) {
  Talker talker;
  for (const Step& step : GetParam().steps) EXPECT_EQ(talker.Say(step.request), step.answer) << step.request;
}

// The same answer is expected both for a bare 01 and for 01 followed by extra bytes, so the login
// answer does not depend on what follows the command byte.
const char* const kLogin =
    "01 00 20 03 02 02 FF 01 00 02 01 00 00 00 00 00 00 01 54 56 4B 2D 53 49 4D 00 00 00 00 00 00 00 00 00";

// Addresses in these requests are three bytes, low byte first: 00 10 00 is 0x001000 and FF 0F 00
// is 0x000FFF, which is why reading three bytes from there returns 00 EF BE.
INSTANTIATE_TEST_SUITE_P(
    Table, TalkCommand,
    ::testing::Values(
        Conversation{"LoginAndLogout",
                     {{"01", kLogin}, {"01 54 45 53 54", kLogin}, {"02", "02 00"}, {"02 00", "02 03"}}},
        Conversation{"Status", {{"03 00", "03 00 00 80"}, {"03 07", "03 00 00 80"}, {"03", "03 03"}}},
        Conversation{"ReadAndWriteWord",
                     {{"10 00 10 00", "10 00 EF BE"},
                      {"11 00 10 00 34 12", "11 00"},
                      {"10 00 10 00", "10 00 34 12"},
                      {"10 00 00 05", "10 04"},
                      {"10 00 10", "10 03"},
                      {"11 00 20 01 00 00", "11 06"},
                      {"11 FF FF 00 00 00", "11 04"},
                      {"11 00 10 00 34", "11 03"}}},
        Conversation{"SetBits",
                     {{"13 00 10 00 F0 00 5A 00", "13 00"},
                      {"10 00 10 00", "10 00 5F BE"},
                      {"13 00 20 01 01 00 00 00", "13 06"},
                      {"13 00 10 00 F0 00", "13 03"}}},
        Conversation{"ProgramWordIsPending",
                     {{"12 00 20 01 34 12", "12 01"},
                      {"10 00 20 01", "10 00 FF FF"},
                      {"finish", "12 00"},
                      {"10 00 20 01", "10 00 34 12"},
                      {"12 00 10 00 00 00", "12 04"}}},
        Conversation{"StartStopAndTheStatusWord",
                     {{"20 00 10 00", "20 04"},
                      {"20 00 20 01", "20 01"},
                      {"finish", "20 00"},
                      {"03 00", "03 00 00 C0"},
                      {"12 00 20 01 00 00", "12 07"},
                      {"23 00 00 01", "23 07"},
                      {"32 00 20 01 00", "32 07"},
                      {"33 00 10 00 00 20 01 02 00", "33 07"},
                      {"21", "21 00"},
                      {"03 00", "03 00 00 80"}}},
        Conversation{
            "ResetAnswersThenRestores",
            {{"11 00 10 00 00 00", "11 00"}, {"22", "22 00"}, {"10 00 10 00", "10 00 EF BE"}, {"22 00", "22 03"}}},
        Conversation{"EraseSector",
                     {{"12 00 20 01 00 00", "12 01"},
                      {"finish", "12 00"},
                      {"23 FF FF 01", "23 01"},
                      {"finish", "23 00"},
                      {"10 00 20 01", "10 00 FF FF"},
                      {"23 00 10 00", "23 04"}}},
        Conversation{"FindInformationBlock",
                     {{"25 00 00 00 00", "25 00 00 FF 04 01 40 00"},
                      {"25 00 00 00 01", "25 00 00 FF 04 01 40 00"},
                      {"25 01 FF 04 00", "25 05"},
                      {"25 00 00 00 02", "25 05"},
                      {"25 00 00 00", "25 03"}}},
        Conversation{"ReadBlock",
                     {{"30 00 10 00 02", "30 00 EF BE"},
                      {"30 FF 0F 00 03", "30 00 00 EF BE"},
                      {"30 00 10 00 00", "30 0A"},
                      {"30 00 10 00 FE", "30 0A"},
                      {"30 00 00 05 01", "30 04"},
                      {"30 00 10 00", "30 03"}}},
        Conversation{"WriteBlock",
                     {{"31 00 11 00 01 02 03", "31 00"},
                      {"30 00 11 00 03", "30 00 01 02 03"},
                      {"31 FF 0F 00 01 02", "31 04"},
                      {"31 00 20 01 01", "31 06"},
                      {"31 00 11 00", "31 03"}}},
        Conversation{"ProgramBlock",
                     {{"32 00 20 01 AA BB", "32 01"},
                      {"finish", "32 00"},
                      {"30 00 20 01 02", "30 00 AA BB"},
                      {"32 FF FF 04 01 02", "32 04"},
                      {"32 00 10 00 01", "32 04"}}},
        Conversation{"CopyFirstAddressIsTheSource",
                     {{"33 00 10 00 00 20 01 02 00", "33 01"},
                      {"finish", "33 00"},
                      {"30 00 20 01 02", "30 00 EF BE"},
                      {"33 00 10 00 00 11 00 02 00", "33 01"},
                      {"finish", "33 00"},
                      {"30 00 11 00 02", "30 00 EF BE"},
                      {"33 00 00 05 00 11 00 02 00", "33 04"},
                      {"33 00 10 00 FF FF 04 02 00", "33 04"},
                      {"33 00 10 00 00 11 00 02", "33 03"}}},
        Conversation{"Texts",
                     {{"34 00 10 00 00 02", "34 00 EF BE"},
                      {"35 00 11 00 41 42 00", "35 00"},
                      {"34 00 11 00 00 03", "34 00 41 42 00"},
                      {"35 00 11 00 41 42", "35 03"},
                      {"35 00 20 01 41 00", "35 06"},
                      {"34 00 10 00 00 00", "34 0A"}}},
        Conversation{"UnknownCommands", {{"8C 01", "8C 02"}, {"00", "00 02"}, {"FF", "FF 02"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TalkCommandOptions, UnknownSilentAndLoginAnswer) {
  Talker talker;
  // The option is set directly on the drive's options, then an unknown command must yield no
  // answer at all, which Say reports as "silent".
  talker.Drive().Options().unknownSilent = true;
  EXPECT_EQ(talker.Say("8C"), "silent");
  // ASSERT stops the test if Set returns anything but "", since the following login check relies
  // on the new answer being in force.
  ASSERT_EQ(talker.Drive().Options().Set("login_answer", "01000200"), "");
  EXPECT_EQ(talker.Say("01"), "01 00 02 00");
}

// Each zero carries a leading space so the result can be appended straight after an existing hex
// string.
std::string Zeros(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += " 00";
  return out;
}

TEST(TalkCommandOptions, RequestsAndAnswersStayWithinMaxMessage) {
  // Only the maxmsg limit of 32 and a RAM region from 0 to 0xFF are configured here.
  Talker talker("drive maxmsg=32\nregion ram 0 0xFF ram\n");
  const std::string request = "31 10 00 00" + Zeros(28);  // 32 bytes
  EXPECT_EQ(talker.Say(request), "31 00");
  // Four header bytes plus 28 data bytes is exactly 32 and is accepted, while one byte more makes
  // 33 and is refused with 0A.
  EXPECT_EQ(talker.Say(request + " 00"), "31 0A");
  // Reading 0x1E = 30 bytes gives an answer of 2 + 30 = 32 bytes, the largest allowed.
  EXPECT_EQ(talker.Say("30 00 00 00 1E"), "30 00" + Zeros(30));
  EXPECT_EQ(talker.Say("30 00 00 00 1F"), "30 0A");  // the answer would exceed 32 bytes
}

TEST(TalkCommandOptions, WordAddressing) {
  // Two bytes per address unit: unit 0x0800 is byte 0x1000.
  Talker talker(
      "drive asize=2 wsize=2 step=1 flashbase=0x4000\nregion ram 0 0x0FFF ram\n"
      "region flash 0x4000 0x7FFF flash sector=0x2000\nfill 0x0800 EFBE\n"
      "info 0x7FE0 node=2 start=0x4000\noption info_area=0x7FE0-0x7FFF\n");
  // With this image the address field is two bytes, low byte first, so 00 08 is unit 0x0800 where
  // the fill put EF BE.
  EXPECT_EQ(talker.Say("10 00 08"), "10 00 EF BE");
  EXPECT_EQ(talker.Say("31 01 08 01 02 03 04"), "31 00");
  // Unit 0x0801 is byte 0x1002, so the four bytes written above follow straight after EF BE when
  // six bytes are read back from unit 0x0800.
  EXPECT_EQ(talker.Say("30 00 08 06"), "30 00 EF BE 01 02 03 04");
  EXPECT_EQ(talker.Say("25 00 00 00"), "25 00 E0 7F 01 40 00");
  EXPECT_EQ(talker.Say("23 00 60"), "23 01");  // second sector: units 0x6000..0x7FFF
  EXPECT_EQ(talker.Say("finish"), "23 00");
  // The information block at 0x7FE0 lies in the sector just erased, so the search now fails with
  // 05 where it succeeded before.
  EXPECT_EQ(talker.Say("25 00 00 00"), "25 05");
  // Twenty characters cover the first seven bytes of the answer, each written as two digits and a
  // separating space.
  EXPECT_EQ(talker.Say("01").substr(0, 20), "01 00 20 02 02 01 FF");
}

}  // namespace
