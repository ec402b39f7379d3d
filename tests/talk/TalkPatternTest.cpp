// Request bytes and answer decoding of every drive command, for every
// address and word size a drive may report.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "talk/BasicTalkPatterns.h"
#include "talk/TalkConnection.h"
#include "tests/talk/TalkLoopKit.h"

namespace {

using Kit = TalkLoopKit;
using Put = std::function<void(TBasicTalkPatterns&, TTalkActor&)>;

// A request or answer as tokens: "A" the test address 0x04030201 and "A2"
// the second address 0x34333231 (AddressSize bytes), "W" the test word
// 0x14131211 and "M" the mask 0x24232221 (WordSize bytes), anything else
// one byte in hexadecimal.
std::string Layout(const std::vector<std::string>& tokens, int asize, int wsize) {
  // Each address or word token is laid out low byte first and cut to the reported size: with asize
  // 3, "A" gives 01 02 03, the low three bytes of 0x04030201.
  std::string bytes;
  for (const std::string& token : tokens) {
    if (token == "A") bytes += Kit::Bytes({0x01, 0x02, 0x03, 0x04}).substr(0, asize);
    else if (token == "A2") bytes += Kit::Bytes({0x31, 0x32, 0x33, 0x34}).substr(0, asize);
    else if (token == "W") bytes += Kit::Bytes({0x11, 0x12, 0x13, 0x14}).substr(0, wsize);
    else if (token == "M") bytes += Kit::Bytes({0x21, 0x22, 0x23, 0x24}).substr(0, wsize);
    else bytes.push_back(static_cast<char>(std::stoi(token, nullptr, 16)));
  }
  return bytes;
}
// Keeps the low `size` bytes, so Masked(0x14131211, 2) is 0x1211. Size 4 is handled apart because
// shifting 1u by 32 bits is undefined for a 32-bit unsigned.
uint32_t Masked(uint32_t value, int size) { return size == 4 ? value : value & ((1u << (8 * size)) - 1); }

// These values hold the same bytes as the "A", "A2", "W" and "M" tokens in Layout, so a value put
// through a pattern must encode to exactly those tokens. Every byte differs, so a swapped or
// misplaced byte shows.
constexpr uint32_t kAddress = 0x04030201, kAddress2 = 0x34333231, kWord = 0x14131211, kMask = 0x24232221;

// Base classes are built before members, so by the time the members below exist the kit has
// installed the main scheduler and registered the standard patterns on `client`.
class TalkPatterns : public ::testing::Test, public TalkLoopKit {
 protected:
  void Describe(int asize, int wsize, int maxMessage = 255) {
    // The word size is passed as the address step as well; maxMessage defaults to 255, the largest
    // one-byte value.
    connection.ApplyDescription(Description(asize, wsize, wsize, maxMessage));
  }
  // The request of the record under the cursor, as Execute builds it.
  std::string Request(const TTalkPattern& pattern) {
    // The command byte comes first, then the pattern class appends its fields, bounded by
    // kMaxRequest.
    std::string request(1, static_cast<char>(pattern.Command()));
    pattern.Class().BuildRequest(*actor, request, TTalkPattern::kMaxRequest);
    return request;
  }
  void Answer(const TTalkPattern& pattern, const std::string& response) {
    // The response holds the command and status bytes as well as the fields; the class writes what
    // it decodes into the actor's current record.
    pattern.Class().ParseResponse(response, *actor);
  }

  // Members are built in declaration order: the connection needs `client`, the patterns and the
  // custom pattern with command 0x88 need the connection, and the actor comes from `client`.
  TTalkConnection connection{&client};
  TBasicTalkPatterns p{connection};
  TCustomPattern custom{connection, 0x88};
  std::unique_ptr<TTalkActor> actor = client.GetActor();
};

struct RequestCase {
  const char* name;
  Put put;
  std::vector<std::string> request;
};

TEST_F(TalkPatterns, RequestsForEveryAddressAndWordSize) {
  // Tokens other than A, A2, W and M stay the same for every size. A write text with length 2
  // sends "hi" and a zero byte, a login text is cut to 16 characters, and the copy count 0x1040
  // always goes as 40 10.
  const std::vector<RequestCase> cases = {
      {"login", [](auto& p, auto& a) { p.Login.Put(a, "ABC"); }, {"01", "41", "42", "43"}},
      {"login text cut at 16", [](auto& p, auto& a) { p.Login.Put(a, "0123456789abcdefXYZ"); },
       {"01", "30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "61", "62", "63", "64", "65", "66"}},
      {"logout", [](auto& p, auto& a) { p.Logout.Put(a); }, {"02"}},
      {"status", [](auto& p, auto& a) { p.Status.Put(a, 0); }, {"03", "00"}},
      {"read word", [](auto& p, auto& a) { p.ReadWord.Put(a, kAddress); }, {"10", "A"}},
      {"write word", [](auto& p, auto& a) { p.WriteWord.Put(a, kAddress, kWord); }, {"11", "A", "W"}},
      {"write flash word", [](auto& p, auto& a) { p.WriteFlashWord.Put(a, kAddress, kWord); }, {"12", "A", "W"}},
      {"set bits", [](auto& p, auto& a) { p.SetBit.Put(a, kAddress, kMask, kWord); }, {"13", "A", "M", "W"}},
      {"start program", [](auto& p, auto& a) { p.StartProgram.Put(a, kAddress); }, {"20", "A"}},
      {"stop program", [](auto& p, auto& a) { p.StopProgram.Put(a); }, {"21"}},
      {"reset", [](auto& p, auto& a) { p.ResetDevice.Put(a); }, {"22"}},
      {"erase flash", [](auto& p, auto& a) { p.EraseFlash.Put(a, kAddress); }, {"23", "A"}},
      {"find info", [](auto& p, auto& a) { p.FindInfo.Put(a, kAddress, 1); }, {"25", "A", "01"}},
      {"read block", [](auto& p, auto& a) { p.ReadBlock.Put(a, kAddress, 5); }, {"30", "A", "05"}},
      {"write block", [](auto& p, auto& a) { p.WriteBlock.Put(a, kAddress, Kit::Bytes({0xAA, 0, 0xBB})); },
       {"31", "A", "AA", "00", "BB"}},
      {"write flash block", [](auto& p, auto& a) { p.WriteFlashBlock.Put(a, kAddress, Kit::Bytes({0xCC})); },
       {"32", "A", "CC"}},
      {"copy block", [](auto& p, auto& a) { p.CopyBlock.Put(a, kAddress, kAddress2, 0x1040); },
       {"33", "A", "A2", "40", "10"}},
      {"read text", [](auto& p, auto& a) { p.ReadString.Put(a, kAddress, 8); }, {"34", "A", "00", "08"}},
      {"write text cut to its length", [](auto& p, auto& a) { p.WriteString.Put(a, kAddress, "hiya", 2); },
       {"35", "A", "68", "69", "00"}},
      {"custom", [this](auto&, auto& a) { custom.Put(a, Kit::Bytes({0x01, 0x10, 0x00})); }, {"88", "01", "10", "00"}},
      {"clear instance parameters", [](auto& p, auto& a) { p.ClearInstancePar.Put(a, 3); }, {"89", "06", "03"}},
      {"clear instance", [](auto& p, auto& a) { p.ClearInstanceAll.Put(a, 3); }, {"89", "09", "03"}},
      {"instance defaults", [](auto& p, auto& a) { p.SetInstanceDefPar.Put(a, 3); }, {"89", "08", "03"}},
  };
  // All 16 combinations of address and word size from 1 to 4 are run, and Describe applies each
  // pair to the connection before its cases.
  for (int asize = 1; asize <= 4; ++asize) {
    for (int wsize = 1; wsize <= 4; ++wsize) {
      Describe(asize, wsize);
      for (const RequestCase& c : cases) {
        // Clearing first leaves each case's record as the only one, so the header read below is
        // that case's record.
        actor->Clear();
        c.put(p, *actor);
        std::string built(1, static_cast<char>(actor->GetCommand()));
        TTalkRecordHeader header;
        // The pattern is found through the header's PatternId rather than the named member, so a
        // wrong registered id fails here too.
        actor->GetData(sizeof header, &header);
        client.GetTalkPattern(header.PatternId).BuildRequest(*actor, built, TTalkPattern::kMaxRequest);
        EXPECT_EQ(built, Layout(c.request, asize, wsize)) << c.name << " asize " << asize << " wsize " << wsize;
      }
    }
  }
}

struct AnswerCase {
  const char* name;
  Put put;
  std::vector<std::string> answer;
  // Checks the decoded record under the cursor.
  std::function<void(TBasicTalkPatterns&, TTalkActor&, int asize, int wsize)> check;
};

// Each answer is command byte, status 00, then the fields at the current sizes. For example, read
// word with wsize 2 gets 10 00 11 12 and must decode 0x1211.
TEST_F(TalkPatterns, AnswersForEveryAddressAndWordSize) {
  const std::vector<AnswerCase> cases = {
      {"read word", [](auto& p, auto& a) { p.ReadWord.Put(a, kAddress); }, {"10", "00", "W"},
       [](auto& p, auto& a, int, int w) { EXPECT_EQ(p.ReadWord.GetValue(a), Masked(kWord, w)); }},
      {"status", [](auto& p, auto& a) { p.Status.Put(a, 0); }, {"03", "00", "W"},
       [](auto& p, auto& a, int, int w) { EXPECT_EQ(p.Status.Get(a), Masked(kWord, w)); }},
      {"find info", [](auto& p, auto& a) { p.FindInfo.Put(a, 0, 1); }, {"25", "00", "A", "07", "40", "01"},
       [](auto& p, auto& a, int asz, int) {
         const TFindInfoRecord r = p.FindInfo.Get(a);
         EXPECT_EQ(r.Address, Masked(kAddress, asz));
         EXPECT_EQ(r.InfoType, 7);
         // The size bytes 40 01 are read low byte first as 0x140, after the type byte 07.
         EXPECT_EQ(r.InfoSize, 0x140);
       }},
      {"read block", [](auto& p, auto& a) { p.ReadBlock.Put(a, kAddress, 3); }, {"30", "00", "AA", "BB", "CC"},
       [](auto& p, auto& a, int, int) { EXPECT_EQ(p.ReadBlock.Get(a), Kit::Bytes({0xAA, 0xBB, 0xCC})); }},
      {"read block, short answer", [](auto& p, auto& a) { p.ReadBlock.Put(a, kAddress, 3); }, {"30", "00", "AA"},
       [](auto& p, auto& a, int, int) { EXPECT_EQ(p.ReadBlock.Get(a), Kit::Bytes({0xAA, 0, 0})); }},
      {"read text", [](auto& p, auto& a) { p.ReadString.Put(a, kAddress, 2); }, {"34", "00", "4F", "4B", "21"},
       [](auto& p, auto& a, int, int) { EXPECT_EQ(p.ReadString.Get(a), "OK"); }},
      {"custom", [this](auto&, auto& a) { custom.Put(a, Kit::Bytes({0x01, 0x10, 0x00})); }, {"88", "00", "W", "05"},
       [this](auto&, auto& a, int, int w) { EXPECT_EQ(custom.Get(a), Layout({"W", "05"}, 0, w)); }},
  };
  for (int asize = 1; asize <= 4; ++asize) {
    for (int wsize = 1; wsize <= 4; ++wsize) {
      Describe(asize, wsize);
      for (const AnswerCase& c : cases) {
        // The trace labels failures raised inside the check lambdas, which have no case name of
        // their own.
        SCOPED_TRACE(std::string(c.name) + " asize " + std::to_string(asize) + " wsize " + std::to_string(wsize));
        actor->Clear();
        c.put(p, *actor);
        TTalkRecordHeader header;
        actor->GetData(sizeof header, &header);
        // The case list also covers a short block answer, where only AA comes back and the missing
        // bytes read as zero, and a text answer 4F 4B 21 with count 2 that yields "OK".
        client.GetTalkPattern(header.PatternId).ParseResponse(Layout(c.answer, asize, wsize), *actor);
        // Status 00 is stored as error 0, and only then are the fields decoded.
        EXPECT_EQ(actor->GetError(), 0);
        c.check(p, *actor, asize, wsize);
      }
    }
  }
}

// The examples every reader of the protocol checks first.
TEST_F(TalkPatterns, KnownRequests) {
  // Three-byte addresses and two-byte words.
  Describe(3, 2);
  const auto request = [&](const TTalkPattern& pattern, const std::function<void()>& put) {
    actor->Clear();
    put();
    return Request(pattern);
  };
  // 0x12345 in three bytes, low first: 45 23 01.
  EXPECT_EQ(request(p.ReadWord, [&] { p.ReadWord.Put(*actor, 0x12345); }), Kit::Bytes({0x10, 0x45, 0x23, 0x01}));
  // Address 0x100 gives 00 01 00, followed by the two bytes 00 08 for the length 8.
  EXPECT_EQ(request(p.ReadString, [&] { p.ReadString.Put(*actor, 0x100, 8); }),
            Kit::Bytes({0x34, 0x00, 0x01, 0x00, 0x00, 0x08}));
  // Address, then mask, then value; each of the last two is two bytes, 04 00.
  EXPECT_EQ(request(p.SetBit, [&] { p.SetBit.Put(*actor, 0x2000, 0x0004, 0x0004); }),
            Kit::Bytes({0x13, 0x00, 0x20, 0x00, 0x04, 0x00, 0x04, 0x00}));
  EXPECT_EQ(request(p.ClearInstanceAll, [&] { p.ClearInstanceAll.Put(*actor, 3); }), Kit::Bytes({0x89, 0x09, 0x03}));
  // Source address, then destination address, then the count 0x40 as 40 00.
  EXPECT_EQ(request(p.CopyBlock, [&] { p.CopyBlock.Put(*actor, 0x1000, 0x8000, 0x40); }),
            Kit::Bytes({0x33, 0x00, 0x10, 0x00, 0x00, 0x80, 0x00, 0x40, 0x00}));
  // A long text is cut so that the request, terminator included, fills one message.
  const std::string text(255, 'x');
  const std::string write = request(p.WriteString, [&] { p.WriteString.Put(*actor, 0x100, text, 255); });
  // One command byte plus three address bytes leave 251 of the 255; 250 characters and the
  // terminator fill them, so 5 of the 255 characters are dropped.
  EXPECT_EQ(write, Kit::Bytes({0x35, 0x00, 0x01, 0x00}) + std::string(250, 'x') + std::string(1, '\0'));
}

TEST_F(TalkPatterns, LoginAnswerTakesTheAddressSizeItReports) {
  Describe(3, 2);
  for (int asize = 2; asize <= 4; ++asize) {
    actor->Clear();
    p.Login.Put(*actor, "");
    // The answer reports its own address size, which replaces the 3 set by Describe. FlashBaseAddr
    // takes that many bytes of 00 00 01 00: two give 0, three or four give 0x010000.
    std::string answer = Kit::Bytes({0x01, 0x00, 0x20, asize, 2, 2, 0xFF, 1, 0, 2, 1, 0, 0, 0, 0});
    // The name field is 16 bytes, padded with zeros after the seven characters.
    answer += Kit::Bytes({0x00, 0x00, 0x01, 0x00}).substr(0, asize) + "TVK-SIM" + std::string(9, '\0');
    Answer(p.Login, answer);
    const TDriveDescription d = p.Login.Get(*actor);
    EXPECT_EQ(d.TalkVersion, 0x20);
    EXPECT_EQ(d.AddressSize, asize);
    EXPECT_EQ(d.MaxMessage, 0xFF);
    EXPECT_EQ(d.DeviceType(), 0x0102);
    EXPECT_EQ(d.FlashBaseAddr, asize == 2 ? 0u : 0x010000u) << asize;
    EXPECT_EQ(d.Name(), "TVK-SIM") << asize;
  }
}

// Pending and refused answers carry no fields: only the status is stored.
TEST_F(TalkPatterns, AStatusOtherThanDoneLeavesTheFieldsAlone) {
  Describe(3, 2);
  for (const int status : {0x01, 0x04, 0x0A}) {
    actor->Clear();
    // 77 is a user value stored in the record; the answer's field bytes 34 12 must not overwrite
    // it.
    p.ReadWord.Put(*actor, 0x1000, 77);
    Answer(p.ReadWord, Kit::Bytes({0x10, status, 0x34, 0x12}));
    EXPECT_EQ(actor->GetError(), status);
    EXPECT_EQ(actor->GetUserValue(), 77u);
    EXPECT_EQ(p.ReadWord.GetValue(*actor), 0u);
  }
}

TEST_F(TalkPatterns, GetChecksTheRecordHeader) {
  Describe(3, 2);
  p.WriteWord.Put(*actor, 0x1000, 5);
  try {
    // The record was put by WriteWord, so ReadWord's header check fails and the message names the
    // class.
    p.ReadWord.Get(*actor);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TGetWordPattern.Get: error in record header");
  }
  // Same class, other command; and same class and command of another connection.
  p.ReadBlock.Put(*actor, 0x1000, 2);
  EXPECT_THROW(p.ReadString.Get(*actor), Exception);
  // A second connection on the same client has its own patterns; its ReadBlock matches class and
  // command but not the connection.
  TTalkConnection other{&client};
  TBasicTalkPatterns q{other};
  EXPECT_THROW(q.ReadBlock.Get(*actor), Exception);
  // The failed Gets left the record intact, so the pattern that put it still reads it.
  EXPECT_NO_THROW(p.ReadBlock.Get(*actor));
}

TEST_F(TalkPatterns, RequestsThatDoNotFitAMessageAreRefused) {
  Describe(3, 2);
  // 1 command byte + 3 address bytes + 251 data bytes = 255, the largest request accepted.
  EXPECT_NO_THROW(p.WriteBlock.Put(*actor, 0, std::string(251, 'a')));
  const auto refused = [&](const std::function<void()>& put, const char* text) {
    try {
      put();
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), text);
    }
  };
  refused([&] { p.WriteBlock.Put(*actor, 0, std::string(252, 'a')); }, "TSetBlockPattern.Put: request too long");
  refused([&] { p.WriteBlock.Put(*actor, 0, std::string(300, 'a')); }, "TSetBlockPattern.Put: request too long");
  // Both a zero count and 256 are refused.
  refused([&] { p.ReadBlock.Put(*actor, 0, 0); }, "TGetBlockPattern.Put: count out of range");
  refused([&] { p.ReadBlock.Put(*actor, 0, 256); }, "TGetBlockPattern.Put: count out of range");
  TCustomPattern custom(connection, 0x88);
  // The custom request is 1 command byte plus 254 bytes = 255.
  EXPECT_NO_THROW(custom.Put(*actor, std::string(254, 'c')));
  refused([&] { custom.Put(*actor, std::string(255, 'c')); }, "TCustomPattern.Put: request too long");
  // The actor is not cleared in this test, so the two accepted Puts stay while the refused ones
  // add nothing.
  EXPECT_EQ(actor->GetCount(), 2u) << "refused records are not added";
}

TEST_F(TalkPatterns, LargestBlocks) {
  try {
    // Without a description there are no sizes to compute a limit from, so the call throws.
    p.ReadBlock.GetMaxSize();
    FAIL() << "no error before the description is known";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TGetBlockPattern.GetMaxSize: service is not online");
  }
  Describe(3, 2);  // the gateway's description
  EXPECT_EQ(p.ReadBlock.GetMaxSize(), 252u);
  // The write limit here is MaxMessage minus address and word size: 255-3-2=250, 255-3-4=248,
  // 32-2-2=28. The read limit stays 252 at both word sizes.
  EXPECT_EQ(p.WriteBlock.GetMaxSize(), 250u);
  Describe(3, 4);
  EXPECT_EQ(p.ReadBlock.GetMaxSize(), 252u);
  EXPECT_EQ(p.WriteBlock.GetMaxSize(), 248u);
  Describe(2, 2, 32);
  EXPECT_EQ(p.ReadBlock.GetMaxSize(), 30u);
  EXPECT_EQ(p.WriteBlock.GetMaxSize(), 28u);
}

}  // namespace
