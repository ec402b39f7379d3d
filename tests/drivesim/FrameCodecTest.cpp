// The drive's 0xA5 receiver and sender, and the shapes the answer faults give
// a frame. Byte vectors are those of the frame protocol's own examples.
#include <gtest/gtest.h>

#include <random>

#include "tests/drivesim/SimulatorProcess.h"
#include "tools/drivesim/FaultPlan.h"
#include "tools/drivesim/RsFrameReceiver.h"

namespace {

using drivesim::RsFrameReceiver;
using drivesim::RsReceiveEvent;
using simtest::FromHex;
using simtest::ToHex;

// Events as text, so a whole sequence compares in one assertion.
std::string Describe(const std::vector<RsReceiveEvent>& events) {
  // Each event becomes one tagged token, and tokens are joined with " | ". An empty sequence gives
  // the empty string, which is what the cases with no events expect.
  std::string out;
  for (const auto& e : events) {
    if (!out.empty()) out += " | ";
    switch (e.kind) {
      case RsReceiveEvent::Frame:
        // FRAME carries only the body. BADCS, below, carries the whole frame from the start byte
        // on, as the resynchronisation case shows.
        out += "FRAME " + ToHex(e.bytes);
        break;
      case RsReceiveEvent::BadChecksum:
        out += "BADCS " + ToHex(e.bytes);
        break;
      case RsReceiveEvent::ZeroLength:
        out += "ZERO";
        break;
      case RsReceiveEvent::Garbage:
        // GARBAGE prints how many bytes were dropped, not the bytes themselves.
        out += "GARBAGE " + std::to_string(e.dropped);
        break;
    }
  }
  return out;
}

// Every byte goes in as its own one-byte read, so each state of the receiver is crossed at a read
// boundary. With flushAtEnd, a garbage run still open at the end is reported as well.
std::string FeedByteByByte(const std::string& hex, bool flushAtEnd = false) {
  RsFrameReceiver receiver;
  std::vector<RsReceiveEvent> events;
  for (uint8_t b : FromHex(hex)) receiver.Feed(std::span(&b, 1), events);
  if (flushAtEnd) receiver.FlushGarbage(events);
  return Describe(events);
}

TEST(RsFrame, EncodesTheProtocolExample) {
  // The third byte is the checksum, the low byte of the sum of the body bytes: 0x10 + 0x00 + 0x10
  // + 0x00 = 0x20.
  EXPECT_EQ(ToHex(drivesim::EncodeRsFrame(FromHex("10 00 10 00"))), "A5 04 20 10 00 10 00");
  // 0xA5 inside length, checksum and body needs no escaping.
  EXPECT_EQ(ToHex(drivesim::EncodeRsFrame(FromHex("A5"))), "A5 01 A5 A5");
}

struct ReceiveCase {
  const char* name;
  const char* input;
  const char* events;
};
// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

class RsReceive : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(RsReceive, ByteByByte) { EXPECT_EQ(FeedByteByByte(GetParam().input), GetParam().events); }

// Checksums here are body sums. "A5 03 EF A5 A5 A5" holds 3 × 0xA5 = 0x1EF, whose low byte is EF.
// "A5 A5 A5" reads A5 as a length of 165, so that frame stays open and gives nothing. One GARBAGE
// event counts each run of stray bytes and is emitted when the next start byte ends the run. The
// final lambda turns each case name into the test name, so names must stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, RsReceive,
    ::testing::Values(
        ReceiveCase{"HuntsPastAStrayByte", "00 A5 02 13 10 03", "GARBAGE 1 | FRAME 10 03"},
        ReceiveCase{"WrongChecksumGivesNoFrame", "00 A5 02 14 10 03", "GARBAGE 1 | BADCS A5 02 14 10 03"},
        ReceiveCase{"ResynchronisesAfterABadFrame", "A5 01 00 21 A5 01 21 21", "BADCS A5 01 00 21 | FRAME 21"},
        ReceiveCase{"StartByteInsideFrameIsData", "A5 03 EF A5 A5 A5", "FRAME A5 A5 A5"},
        ReceiveCase{"StartByteAsLengthAndChecksum", "A5 A5 A5", ""},
        ReceiveCase{"ZeroLengthEndsAfterItsChecksum", "A5 00 00 A5 01 21 21", "ZERO | FRAME 21"},
        ReceiveCase{"OneGarbageRunPerHunt", "11 22 33 A5 01 02 02 44 A5 01 03 03",
                    "GARBAGE 3 | FRAME 02 | GARBAGE 1 | FRAME 03"},
        ReceiveCase{"IncompleteFrameStaysOpen", "A5 04 20 10 00", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RsFrame, BodySplitOverTwoReadsIsReassembled) {
  RsFrameReceiver receiver;
  std::vector<RsReceiveEvent> events;
  const simtest::Bytes frame = simtest::Frame(FromHex("31 00 10 00 01 02 03 04"));
  receiver.Feed(std::span(frame).first(5), events);  // header and 2 body bytes
  // Nothing is reported while the body is incomplete; the receiver keeps the partial frame between
  // reads.
  EXPECT_TRUE(events.empty());
  receiver.Feed(std::span(frame).subspan(5), events);
  EXPECT_EQ(Describe(events), "FRAME 31 00 10 00 01 02 03 04");
}

TEST(RsFrame, TrailingGarbageIsReportedOnFlush) {
  // The two bytes after the frame are reported only on flush, because no start byte ends their
  // run.
  EXPECT_EQ(FeedByteByByte("A5 01 21 21 FF FE", true), "FRAME 21 | GARBAGE 2");
  RsFrameReceiver receiver;
  std::vector<RsReceiveEvent> events;
  // A flush with no pending run adds no event.
  receiver.FlushGarbage(events);
  EXPECT_TRUE(events.empty());
}

struct ShapeCase {
  const char* name;
  drivesim::AnswerFaults faults;
  const char* wire;  // expected bytes on the line (a '*' byte is random)
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class AnswerShape : public ::testing::TestWithParam<ShapeCase> {};

// The seed is fixed, yet the bytes at random positions are still masked rather than pinned to
// exact values.
TEST_P(AnswerShape, OfTheTestWordAnswer) {
  std::mt19937 random(1);
  const auto shaped = drivesim::ShapeAnswer(FromHex("10 00 EF BE"), GetParam().faults, random);
  std::string wire = ToHex(shaped.wire);
  const std::string expected = GetParam().wire;
  // Lengths are compared before masking, so an extra or missing byte fails even where the
  // expectation has '*'.
  ASSERT_EQ(wire.size(), expected.size()) << wire;
  for (size_t i = 0; i < expected.size(); ++i) {
    // Masking goes by hex character, so one random byte is written as "**" in the expectation.
    if (expected[i] == '*') wire[i] = '*';
  }
  EXPECT_EQ(wire, expected);
}

// Builds an AnswerFaults from a captureless lambda, which converts to this function pointer, so a
// case can set one field inline.
drivesim::AnswerFaults Faults(void (*set)(drivesim::AnswerFaults&)) {
  drivesim::AnswerFaults f;
  set(f);
  return f;
}

// The answer body 10 00 EF BE sums to 0x10 + 0x00 + 0xEF + 0xBE = 0x1BD, so its checksum is BD,
// and Corrupt sends BD + 1. Short 1 drops BE, giving length 3 and sum 0xFF. Short 9 is clamped so
// the command byte stays, giving length 1 and sum 0x10. Truncate keeps only the three header
// bytes. Long has a random checksum because the added bytes are random.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerShape,
    ::testing::Values(
        ShapeCase{"None", {}, "A5 04 BD 10 00 EF BE"},
        ShapeCase{"Corrupt", Faults([](auto& f) { f.corrupt = true; }), "A5 04 BE 10 00 EF BE"},
        ShapeCase{"TruncateKeepsHalf", Faults([](auto& f) { f.truncate = true; }), "A5 04 BD"},
        ShapeCase{"ShortStaysWellFramed", Faults([](auto& f) { f.shortBytes = 1; }), "A5 03 FF 10 00 EF"},
        ShapeCase{"ShortNeverDropsTheCommandByte", Faults([](auto& f) { f.shortBytes = 9; }), "A5 01 10 10"},
        ShapeCase{"LongAddsBytes", Faults([](auto& f) { f.longBytes = 2; }), "A5 06 ** 10 00 EF BE ** **"}),
    [](const auto& info) { return std::string(info.param.name); });

// A rule matches only requests with its command and its prefix. Skip lets the first match through,
// and remaining bounds how many later matches are faulted; after that the rule matches nothing.
TEST(FaultPlan, RequestRulesMatchCommandPrefixAndSkip) {
  drivesim::FaultPlan plan;
  drivesim::RequestFaultRule rule;
  rule.kind = drivesim::RequestFaultKind::Fail;
  rule.command = 0x32;
  rule.prefix = FromHex("32 00 01");
  rule.skip = 1;
  rule.remaining = 2;
  rule.statusByte = 0x06;
  plan.AddRequestRule(rule);
  EXPECT_FALSE(plan.TakeRequestFault(FromHex("10 00 01 00")));     // other command
  EXPECT_FALSE(plan.TakeRequestFault(FromHex("32 00 02 01 AA")));  // other prefix
  EXPECT_FALSE(plan.TakeRequestFault(FromHex("32 00 01 01 AA")));  // skipped
  EXPECT_TRUE(plan.TakeRequestFault(FromHex("32 00 01 01 BB")));
  EXPECT_TRUE(plan.TakeRequestFault(FromHex("32 00 01 01 CC")));
  EXPECT_FALSE(plan.TakeRequestFault(FromHex("32 00 01 01 DD")));  // used up
}

// Each TakeAnswerFaults call uses up one frame of every counter, so corruption lasts two answers
// and the 300 ms delay only the first.
TEST(FaultPlan, AnswerFaultsCountFrames) {
  drivesim::FaultPlan plan;
  plan.SetCorrupt(2);
  plan.SetDelay(1, 300);
  auto first = plan.TakeAnswerFaults();
  auto second = plan.TakeAnswerFaults();
  auto third = plan.TakeAnswerFaults();
  EXPECT_TRUE(first.corrupt && second.corrupt && !third.corrupt);
  EXPECT_EQ(first.delayMs, 300u);
  EXPECT_EQ(second.delayMs, 0u);
}

}  // namespace
