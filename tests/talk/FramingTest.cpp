/*
 * Tests the 0xA5 framing and the TP1 gateway without a real line. TRsReceiver is fed bytes and
 * returns how many it wants next, calling OnFrame or OnChecksumError. TTp1Gateway turns each
 * request into line traffic through SendLine and takes the drive's replies through Feed. It posts
 * answers through Post and reports protocol errors through Warning.
 */
#include <gtest/gtest.h>

#include "talk/RsFraming.h"
#include "talk/Tp1Gateway.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(RsFraming, HeaderCarriesLengthAndSum) {
  const std::string body = Bytes({0x10, 0x00, 0x10, 0x00});
  // The header is A5, then the body length 4, then the byte sum 0x10+0x10 = 0x20.
  EXPECT_EQ(RsFrameHeader(body) + body, Bytes({0xA5, 0x04, 0x20, 0x10, 0x00, 0x10, 0x00}));
  // The sum wraps at 256: 255 × 0xFF = 65025 = 254 × 256 + 1, leaving 0x01.
  EXPECT_EQ(RsChecksum(std::string(255, '\xFF')), 0x01);
}

struct Receiver {
  TRsReceiver rx;
  std::vector<std::string> frames;
  int checksumErrors = 0;
  Receiver() {
    rx.OnFrame = [this](std::string_view b) { frames.emplace_back(b); };
    rx.OnChecksumError = [this] { ++checksumErrors; };
  }
  // Feeds as the port would: never more than the receiver asked for.
  void FeedAsPort(const std::string& bytes) {
    size_t at = 0;
    uint8_t want = 1;
    // want starts at 1, and each Feed's return sets the next slice, like the port's readCount.
    while (at < bytes.size()) {
      const size_t take = std::min<size_t>(want, bytes.size() - at);
      want = rx.Feed(std::string_view(bytes).substr(at, take));
      at += take;
    }
  }
};

TEST(RsFraming, ReceiverHuntsChecksAndReassembles) {
  Receiver r;
  // The leading 0x00 is skipped while hunting for A5, and the sum 0x13 = 0x10+0x03 is accepted.
  r.FeedAsPort(Bytes({0x00, 0xA5, 0x02, 0x13, 0x10, 0x03}));
  EXPECT_EQ(r.frames, (std::vector<std::string>{Bytes({0x10, 0x03})}));
  r.FeedAsPort(Bytes({0xA5, 0x02, 0x14, 0x10, 0x03}));
  EXPECT_EQ(r.frames.size(), 1u) << "a wrong checksum gives no frame";
  EXPECT_EQ(r.checksumErrors, 1);
  // The body in two reads: the receiver asks for what is still missing.
  EXPECT_EQ(r.rx.Feed(Bytes({0xA5})), 1);
  EXPECT_EQ(r.rx.Feed(Bytes({0x03})), 1);
  EXPECT_EQ(r.rx.Feed(Bytes({0xA8})), 3);
  EXPECT_EQ(r.rx.Feed(Bytes({0xA5, 0x01})), 1);
  EXPECT_EQ(r.rx.Feed(Bytes({0x02})), 1);
  EXPECT_EQ(r.frames.back(), Bytes({0xA5, 0x01, 0x02})) << "0xA5 inside a body is data";
  r.FeedAsPort(Bytes({0xA5, 0x00, 0x00, 0xA5, 0x01, 0x07, 0x07}));
  EXPECT_EQ(r.frames.back(), Bytes({0x07})) << "an empty frame is dropped after its checksum";
  r.FeedAsPort(Bytes({0xA5, 0x05, 0x00, 0x01}));
  r.rx.Reset();
  r.FeedAsPort(Bytes({0xA5, 0x01, 0x09, 0x09}));
  EXPECT_EQ(r.frames.back(), Bytes({0x09})) << "a reset drops the unfinished frame";
}

// A drive on the other side of the gateway, scripted by the test.
struct GatewayRig {
  TTp1Gateway gw;
  std::string line;  // what went to the drive
  std::vector<std::string> posted;
  std::vector<std::string> warnings;
  bool failWrites = false;
  GatewayRig() {
    gw.SendLine = [this](std::string_view b) {
      if (failWrites) throw std::runtime_error("write failed");
      line += b;
    };
    gw.Post = [this](std::string_view r) { posted.emplace_back(r); };
    gw.Warning = [this](std::string_view w) { warnings.emplace_back(w); };
  }
  std::string TakeLine() {
    std::string l;
    l.swap(line);
    return l;
  }
};

TEST(Tp1Gateway, ReadWordExchange) {
  GatewayRig g;
  g.gw.Request(Bytes({0x10, 0x45, 0x23, 0x01}));
  // The six header bytes after ':' sum to 0x01+0x23+0x45 = 0x69, the byte fed back next.
  EXPECT_EQ(g.TakeLine(), Bytes({':', 0x00, 0x01, 0x23, 0x45, 0x00, 0x00}));
  g.gw.Feed(Bytes({0x69}));
  EXPECT_EQ(g.TakeLine(), "!");
  // The two word bytes come with their sum, 0x12+0x34 = 0x46. The answer is the command, status
  // 0x00, then the word low byte first.
  g.gw.Feed(Bytes({0x12, 0x34, 0x46}));
  EXPECT_EQ(g.posted, (std::vector<std::string>{Bytes({0x10, 0x00, 0x34, 0x12})}));
  EXPECT_FALSE(g.gw.Busy());
}

TEST(Tp1Gateway, BlockWriteInChunks) {
  GatewayRig g;
  g.gw.Request(Bytes({0x31, 0x00, 0x01, 0x00, 'A', 'B', 'C'}));
  EXPECT_EQ(g.posted, (std::vector<std::string>{Bytes({0x31, 0x01})}));
  // The header sum 0x14+0x01 = 0x15 is fed back next.
  EXPECT_EQ(g.TakeLine(), Bytes({':', 0x14, 0x00, 0x01, 0x00, 0x00, 0x00}));
  g.gw.Feed(Bytes({0x15}));
  EXPECT_EQ(g.TakeLine(), "!");
  g.gw.Feed(Bytes({0x00, 0x02, 0x02}));
  EXPECT_EQ(g.TakeLine(), Bytes({'!', 0x02, 'A', 'B'}));
  // Each chunk is answered with 00 and the chunk's byte sum: 0x41+0x42 = 0x83 for AB, and 0x43 for
  // C.
  g.gw.Feed(Bytes({0x00, 0x83}));
  EXPECT_EQ(g.TakeLine(), Bytes({'!', 0x01, 'C'}));
  g.gw.Feed(Bytes({0x00, 0x43}));
  EXPECT_EQ(g.TakeLine(), Bytes({0x99}));
  g.gw.Feed(Bytes({0x00}));
  EXPECT_EQ(g.posted.back(), Bytes({0x31, 0x00}));
}

TEST(Tp1Gateway, LoginAndBlockReadsOfOddAndZeroCounts) {
  GatewayRig g;
  g.gw.Request(Bytes({0x01}));
  EXPECT_EQ(g.TakeLine(), "") << "the gateway answers the login itself";
  ASSERT_EQ(g.posted.size(), 1u);
  EXPECT_EQ(g.posted[0].size(), 34u);
  EXPECT_EQ(g.posted[0].substr(18), "TALK 1.0 GateWay");

  g.posted.clear();
  g.gw.Request(Bytes({0x30, 0x00, 0x10, 0x00, 0x03}));
  for (int word = 0; word < 2; ++word) {
    const std::string header = g.TakeLine();
    ASSERT_EQ(header.size(), 7u);
    EXPECT_EQ(static_cast<uint8_t>(header[4]), 0x00 + 2 * word) << "the address advances by a word";
    uint8_t sum = 0;
    // Each header is answered with the sum of its bytes after ':'.
    for (size_t i = 1; i < 7; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(header[i]));
    g.gw.Feed(std::string(1, static_cast<char>(sum)));
    EXPECT_EQ(g.TakeLine(), "!");
    const uint8_t hi = 0xA0 + word, lo = 0x0B + word;
    g.gw.Feed(Bytes({hi, lo, static_cast<uint8_t>(hi + lo)}));
  }
  // The final answer holds each word low byte first: four data bytes for the three requested.
  EXPECT_EQ(g.posted, (std::vector<std::string>{Bytes({0x30, 0x01}), Bytes({0x30, 0x00, 0x0B, 0xA0, 0x0C, 0xA1})}));

  g.posted.clear();
  g.gw.Request(Bytes({0x30, 0x00, 0x10, 0x00, 0x00}));
  EXPECT_EQ(g.posted, (std::vector<std::string>{Bytes({0x30, 0x01}), Bytes({0x30, 0x00})}));
}

TEST(Tp1Gateway, FailuresAnswer0xFFAndLeaveTheLineIdle) {
  GatewayRig g;
  g.gw.Request(Bytes({0x10, 0x45, 0x23, 0x01}));
  g.TakeLine();
  g.gw.Feed(Bytes({0x70}));  // wrong header sum
  // A bad header sum draws U on the line and a 0xFF status in the answer.
  EXPECT_EQ(g.TakeLine(), "U");
  EXPECT_EQ(g.posted.back(), Bytes({0x10, 0xFF}));
  EXPECT_EQ(g.gw.LinkState(), 0) << "the next header must not be refused";

  const struct {
    std::string request;
    const char* why;
  } refused[] = {
      {Bytes({0x30, 0x00, 0x00, 0x00, 253}), "a block that does not fit a response"},
      {Bytes({0x11, 0x00, 0x01}), "a request shorter than its command"},
  };
  for (const auto& c : refused) {
    g.gw.Request(c.request);
    EXPECT_EQ(g.posted.back(), std::string(1, c.request[0]) + '\xFF') << c.why;
    EXPECT_EQ(g.TakeLine(), "") << c.why;
  }

  g.gw.Request(Bytes({0x32, 0x00, 0x00, 0x00, 'x'}));
  g.TakeLine();
  g.gw.Feed(Bytes({0x16}));
  g.TakeLine();
  g.gw.Feed(Bytes({0x00, 0x00, 0x00}));  // the drive takes 0 bytes per chunk
  EXPECT_EQ(g.posted.back(), Bytes({0x32, 0xFF}));
  EXPECT_EQ(g.TakeLine(), "") << "no empty chunks";

  // When SendLine throws, the request fails with 0xFF and leaves the gateway idle.
  g.failWrites = true;
  g.gw.Request(Bytes({0x21}));
  EXPECT_EQ(g.posted.back(), Bytes({0x21, 0xFF}));
  EXPECT_FALSE(g.gw.Busy());
}

TEST(Tp1Gateway, UnansweredRequestIsResynchronisedByTheNext) {
  GatewayRig g;
  g.gw.Request(Bytes({0x25}));
  EXPECT_EQ(g.TakeLine(), "") << "an unknown command sends nothing";
  EXPECT_TRUE(g.posted.empty()) << "and stays unanswered";
  // The earlier request is still pending, so a run of 256 identical bytes goes out before a header
  // carrying 0xFF, and one warning is logged.
  g.gw.Request(Bytes({0x22}));
  const std::string line = g.TakeLine();
  EXPECT_EQ(line.substr(0, 256), std::string(256, '\x55'));
  EXPECT_EQ(line.substr(256), Bytes({':', 0xFF, 0, 0, 0, 0, 0}));
  EXPECT_EQ(g.warnings, (std::vector<std::string>{"Tp1Driver: protocol state error"}));
}

}  // namespace
