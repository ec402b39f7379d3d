/*
 * Checks the text layer over messages. TMessageWriter fills the body of a message it takes from
 * the pool, putting a CR before each later command and a tab before each parameter. TMessageReader
 * walks a body back with GetCommand and GetParameter, which return empty text where a field is
 * empty or missing. Each test sets up a MessageRuntime so the pools exist, and the writer refuses
 * to write into a message once it has been handed on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/MessageText.h"
#include "runtime/MxQueue.h"
#include "tests/runtime/MessageTestKit.h"
#include "tests/runtime/TaskTestKit.h"

namespace {

TEST(MessageWriter, SeparatesCommandsWithCRAndParametersWithTab) {
  MessageRuntime rt;
  TMessageWriter writer;
  TMxMessage* m = writer.NewMessage();
  ASSERT_EQ(writer.Message(), m);
  writer.PutCommand("A");
  writer.PutCommand("B");
  writer.PutParameter("1");
  writer.PutParameter("22");
  EXPECT_EQ(m->GetString(), "A\rB\t1\t22");
  EXPECT_EQ(RaisedText([&] { writer.PutCommand(""); }), "PutCommand: Empty Data");
  EXPECT_EQ(RaisedText([&] { writer.PutParameter(""); }), "TMessageWriter.PutParameter: Empty Data");
  EXPECT_EQ(m->GetString(), "A\rB\t1\t22") << "a refused write adds nothing";

  // NewMessage drops the writer's hold on m without freeing it, so m is put back by hand below.
  TMxMessage* next = writer.NewMessage();
  EXPECT_NE(next, m) << "the previous message stays with its holder";
  // The new message has no command yet, so a parameter has nothing to attach to.
  EXPECT_EQ(RaisedText([&] { writer.PutParameter("x"); }), "TMessageWriter.PutParameter: need a PutCommand first");
  MxPutMessage(m);

  // Once its message is handed on, the writer refuses to write into it.
  TMxQueue receiver;
  // Queuing next moves it out of the writer's hands; the writer sees this and refuses, leaving
  // next empty.
  receiver.PutMessage(next);
  EXPECT_EQ(RaisedText([&] { writer.PutCommand("late"); }), "TMessageWriter.PutCommand: Message was sent or released");
  EXPECT_EQ(next->Length(), 0u);
  TMessageWriter fresh;
  EXPECT_EQ(RaisedText([&] { fresh.PutCommand("A"); }), "TMessageWriter.PutCommand: no message");
}

// Reads a body with a sequence of calls, 'C' GetCommand and 'P' GetParameter,
// and lists what each returned.
std::vector<std::string> Read(TMxMessage* m, std::string_view body, std::string_view calls) {
  // SetString replaces the whole body, so one message serves every case.
  m->SetString(body);
  TMessageReader reader;
  reader.SetMessage(m);
  std::vector<std::string> out;
  for (char c : calls) out.push_back(c == 'C' ? reader.GetCommand() : reader.GetParameter());
  return out;
}

TEST(MessageReader, FollowsTheSeparatorRules) {
  MessageRuntime rt;
  TMxMessage* m = MxGetMessage();
  using V = std::vector<std::string>;
  // Trace of the first case, body A CR B tab 1 tab 2 read with CPCPPPC. The reads give A, then
  // empty because the CR comes first, then B, 1 and 2, then empty at the end, and finally no
  // further command, so empty again. An empty result may therefore mean an empty field or nothing
  // left to read.
  const struct {
    const char* what;
    std::string body;
    const char* calls;
    V expected;
  } cases[] = {
      {"commands with and without parameters", "A\rB\t1\t2", "CPCPPPC", V{"A", "", "B", "1", "2", "", ""}},
      {"unread parameters are skipped", "A\t1\t2\rB", "CC", V{"A", "B"}},
      // A body cannot start with a tab when written by the writer; read, its
      // empty first command leaves the cursor at 0, where no parameter is read.
      {"no parameter at position 0, even on a tab", "\tX", "PCP", V{"", "", ""}},
      {"an empty parameter between two tabs", "A\t\tB", "CPPP", V{"A", "", "B", ""}},
      {"no CR after the last command", "A\t1", "CPC", V{"A", "1", ""}},
      {"a trailing CR", "A\r", "CC", V{"A", ""}},
      {"a tab at the very end", "A\t", "CPC", V{"A", "", ""}},
      {"an empty command between two CRs", "A\r\rB", "CCC", V{"A", "", "B"}},
      {"an empty body", "", "CP", V{"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(m, c.body, c.calls), c.expected) << c.what;
  MxPutMessage(m);
}

TEST(MessageReader, ReadsBackLongFieldsAcrossSegments) {
  MessageRuntime rt;
  TMessageWriter writer;
  writer.NewMessage();
  std::vector<std::string> fields;
  // Lengths run 40, 57, ... 227, which comes to 1,613 bytes with the 11 separators. That spans
  // more than three 128-byte segments.
  for (int i = 0; i < 12; ++i) fields.push_back(std::string(40 + i * 17, static_cast<char>('a' + i)));
  for (int i = 0; i < 12; i += 3) {
    writer.PutCommand(fields[i]);
    writer.PutParameter(fields[i + 1]);
    writer.PutParameter(fields[i + 2]);
  }
  ASSERT_GT(writer.Message()->Length(), 3 * 128u);

  TMessageReader reader;
  reader.SetMessage(writer.Message());
  for (int i = 0; i < 12; i += 3) {
    EXPECT_EQ(reader.GetCommand(), fields[i]);
    EXPECT_EQ(reader.GetParameter(), fields[i + 1]);
    EXPECT_EQ(reader.GetParameter(), fields[i + 2]);
    // A third GetParameter meets the next CR and returns empty without passing it, so the next
    // GetCommand still reads the next command.
    EXPECT_EQ(reader.GetParameter(), "");
  }
  EXPECT_EQ(reader.GetCommand(), "");

  // After the release every message and segment is back in its pool. A reader left without a
  // message raises from its buffer cursor.
  reader.ReleaseMessage();
  EXPECT_EQ(reader.Message(), nullptr);
  EXPECT_TRUE(rt.AllReturned());
  EXPECT_EQ(RaisedText([&] { reader.GetCommand(); }), "TMxBufferPointer.EndOfBuffer: Invalid Buffer")
      << "a reader without a message";
}

}  // namespace
