// The frame of a message between processes: what goes on the wire, and how
// strictly the receiving side reads it.
#include <gtest/gtest.h>

#include <string>

#include "runtime/MxRemoteBuffer.h"
#include "runtime/MxRemoteMessageConverter.h"
#include "tests/runtime/MessageTestKit.h"

namespace {

using TResult = TMxRemoteMessageConverter::TResult;

// Each test gets its own runtime and one converter, and Encode and Decode share that converter.
class RemoteFrame : public ::testing::Test {
 protected:
  // Builds a pooled message with domain 9 and the given node, tag and body, encodes it, and hands
  // the message back with MxPutMessage before returning the wire bytes.
  std::string Encode(uint16_t source, uint16_t dest, uint8_t tag, const std::string& body) {
    TMxMessage* message = MxGetMessage();
    message->SourceNode = source;
    message->SetAddress(dest, 9, tag);
    message->SetString(body);
    std::string out;
    converter.Encode(*message, out);
    MxPutMessage(message);
    return out;
  }
  // Decodes every frame in text; the bodies in order, "!" + reason for a
  // malformed one, "..." when the rest is incomplete.
  std::vector<std::string> Decode(const std::string& text) {
    std::vector<std::string> out;
    size_t offset = 0;
    for (;;) {
      TMxMessage* message = nullptr;
      std::string error;
      // On a frame, TakeFrame moves offset past it, which lets the loop walk from one frame to the
      // next; any other result ends the loop.
      const TResult result = converter.TakeFrame(text, offset, message, error);
      if (result == TResult::Malformed) out.push_back("!" + error);
      // An incomplete result with no bytes left means the text ended exactly on a frame boundary,
      // so only leftover bytes are reported as "...".
      if (result == TResult::Incomplete && offset < text.size()) out.push_back("...");
      if (result != TResult::Frame) return out;
      out.push_back(std::to_string(message->SourceNode) + ">" + std::to_string(message->DestNode) + "/" +
                    std::to_string(message->Tag) + ":" + message->GetString());
      // The domain 9 that Encode sets does not come back: the header has no domain field, so it
      // decodes as 0.
      EXPECT_EQ(message->DestDomain, 0);
      MxPutMessage(message);
    }
  }

  MessageRuntime runtime;
  TMxRemoteMessageConverter converter;
};

TEST_F(RemoteFrame, HeaderIsAsciiDigitsAndTheBodyIsScrambledByTheAlternatingKey) {
  // The 21 header digits are four fixed-width decimal fields: body length in 8 (00000005), source
  // in 5 (00003), destination in 5 (65535) and tag in 3 (255); the five body bytes follow and
  // differ from the plain ones.
  EXPECT_EQ(Encode(3, 65535, 255, std::string("AB\0\xFFZ", 5)),
            "000000050000365535255" + std::string("\x1B\x81\x5A\x3C\0", 5));
  EXPECT_EQ(Encode(0, 0, 0, ""), std::string(21, '0'));
}

TEST_F(RemoteFrame, BodiesComeBackUnchangedWhateverTheirBytes) {
  std::string body;
  // 37 shares no factor with 256, so the first 256 values cover every byte from 0 to 255 once,
  // zero and high bytes included.
  for (int i = 0; i < 700; ++i) body.push_back(static_cast<char>(i * 37));
  EXPECT_EQ(Decode(Encode(12, 40000, 200, body)), std::vector<std::string>{"12>40000/200:" + body});
}

TEST_F(RemoteFrame, SeveralFramesInOneReadComeOutInOrderAndAnEmptyBodyIsCompleteAt21) {
  // The empty middle frame ends at exactly 21 bytes, so the third frame must be read from right
  // after that header.
  const std::string text = Encode(1, 2, 3, "first") + Encode(4, 5, 6, "") + Encode(7, 8, 9, "third");
  EXPECT_EQ(Decode(text), (std::vector<std::string>{"1>2/3:first", "4>5/6:", "7>8/9:third"}));
  EXPECT_EQ(Decode(Encode(4, 5, 6, "")), std::vector<std::string>{"4>5/6:"}) << "nothing behind it";
  // 25 bytes are the 21-byte header and 4 of the 5 body bytes, so the frame stays incomplete with
  // data left over.
  EXPECT_EQ(Decode(Encode(1, 2, 3, "first").substr(0, 25)), std::vector<std::string>{"..."});
}

TEST_F(RemoteFrame, OnlyDigitHeadersWithinTheirLimitsAreAccepted) {
  const struct {
    std::string text, reason;
  } cases[] = {
      {"GET / HTTP/1.1", "the body length holds a byte that is no digit"},
      {"-0000001", "the body length holds a byte that is no digit"},
      {"0000000 ", "the body length holds a byte that is no digit"},
      {"16777217", "the body length 16777217 is above 16777216"},
      {"0000000065536", "the source node 65536 is above 65535"},
      {"0000000000001+0001", "the destination node holds a byte that is no digit"},
      {"000000000000100002256", "the tag 256 is above 255"},
      {"00000000000010000225x", "the tag holds a byte that is no digit"},
  };
  // Every case is shorter than a full header, so a field is judged as soon as its own bytes are
  // there: "0000000000001+0001" fails on the destination after 18 bytes, without waiting for the
  // tag.
  for (const auto& c : cases) EXPECT_EQ(Decode(c.text), std::vector<std::string>{"!" + c.reason}) << c.text;
  // A body length of exactly 16777216 passes, so the limit is inclusive; with no bytes after it
  // the frame is only incomplete.
  EXPECT_EQ(Decode("16777216"), std::vector<std::string>{"..."}) << "16 MiB itself is allowed";
}

// The receive side's buffer: a frame split over many reads is taken once it
// is complete, and only new data grants a wait.
TEST_F(RemoteFrame, BufferTakesAFrameSplitOverReadsOnceComplete) {
  TMxRemoteBuffer buffer;
  const std::string text = Encode(1, 2, 3, "split") + Encode(4, 5, 6, "");
  TMxMessage* message = nullptr;
  std::string error;
  std::vector<std::string> bodies;
  for (char c : text) {
    buffer.Append(&c, 1);
    // One byte per Append makes every field and body arrive across many calls; the loop drains
    // each frame as soon as its last byte is in.
    while (buffer.TakeFrame(converter, message, error) == TResult::Frame) {
      bodies.push_back(std::to_string(message->Tag) + ":" + message->GetString());
      MxPutMessage(message);
    }
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"3:split", "6:"}));
  EXPECT_EQ(buffer.Pending(), 0u);
  buffer.Append("GET", 3);
  EXPECT_EQ(buffer.TakeFrame(converter, message, error), TResult::Malformed);
  EXPECT_EQ(buffer.Pending(), 0u) << "nothing after a malformed frame is kept";
}

}  // namespace
