// The connection of a talk service: opening, login and the drive
// description, closing, failures, and listeners, against a fake server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "talk/HexField.h"
#include "talk/TalkConnection.h"
#include "talk/TalkListener.h"
#include "tests/talk/TalkLoopKit.h"

namespace {

using Kit = TalkLoopKit;
// Values compared against ConnectionState() throughout the tests.
enum : uint8_t { kStopped = 0, kStarting = 1, kStarted = 2, kError = 4 };

// The description of the default simulated drive, as its login answer.
std::string LoginAnswer() {
  // Login answer whose drive description the tests check field by field in
  // OpensLogsInAndClosesAgain.
  return Kit::Bytes({0x01, 0x00, 0x20, 3, 2, 2, 0xFF, 0x01, 0x00, 0x02, 0x01, 0, 0, 0, 0, 0x00, 0x00, 0x01}) +
         "TVK-SIM" + std::string(9, '\0');
}
// A successful result line: the id, result 0, the answer length in hex, then each answer byte in
// hex.
std::string ResultLine(const std::string& id, const std::string& answer) {
  std::string line = id + "\t0\t" + Hex(static_cast<uint32_t>(answer.size()));
  for (const char c : answer) line += "\t" + Hex(static_cast<uint8_t>(c));
  return line;
}

class TalkConnections : public ::testing::Test, public TalkLoopKit {
 protected:
  void SetUp() override {
    // Error text that would be displayed is collected in `shown`; TearDown removes the display so
    // the lambda does not outlive the fixture.
    SetTalkErrorDisplay([this](const std::string& text) { shown.push_back(text); });
  }
  void TearDown() override { SetTalkErrorDisplay(nullptr); }

  // The next control message, answered with `reply` (after its command).
  std::string Control(const std::string& reply) {
    TMxMessage* request = nullptr;
    PumpUntil([&] { return (request = server.control.GetMessage()) != nullptr; }, 2000);
    if (request == nullptr) return "<none>";
    const std::string body = request->GetString();
    if (!reply.empty()) {
      TMxMessage* answer = MxGetMessage();
      // The answer is routed back to the sender of the request by taking its reply address.
      answer->SetReplyAddress(*request);
      // The command word is echoed before the reply: "OpenDevice\tCOM1\t5" answered with "OK\t7"
      // becomes "OpenDevice\tOK\t7".
      answer->SetString(body.substr(0, body.find('\t')) + "\t" + reply);
      server.control.SendMessage(answer);
    }
    // The request goes back to the message pool only after its body has been copied.
    MxPutMessage(request);
    return body;
  }
  bool StateIs(uint8_t state) {
    return PumpUntil([&] { return connection.ConnectionState() == state; }, 2000);
  }
  void Start(const std::string& loginData = {}) {
    // The device is online, so starting needs the port: wait comes back true and the state is
    // Starting until the replies arrive.
    connection.Configure("COM1", loginData, true);
    bool wait = false;
    connection.StartConnection(wait);
    EXPECT_TRUE(wait);
    EXPECT_EQ(connection.ConnectionState(), kStarting);
  }

  FakeTalkServer server{client};
  TTalkConnection connection{&client};
  std::vector<std::string> shown;
};

TEST_F(TalkConnections, OpensLogsInAndClosesAgain) {
  Start();
  // The open reply hands out handle 7, and the login transaction that follows uses that handle.
  EXPECT_EQ(Control("OK\t7"), "OpenDevice\tCOM1\t5");
  EXPECT_EQ(server.Take(*this), "FF\t7\t1\t1") << "the login transaction";
  EXPECT_EQ(server.request->Tag, TTalkConnection::kLoginTag);
  server.Reply(ResultLine("FF", LoginAnswer()));
  ASSERT_TRUE(StateIs(kStarted));
  EXPECT_TRUE(connection.Online());
  EXPECT_EQ(connection.Handle(), 7u);
  const TDriveDescription& d = connection.Description();
  EXPECT_EQ(d.AddressSize, 3);
  EXPECT_EQ(d.WordSize, 2);
  EXPECT_EQ(d.AddressStep, 2);
  EXPECT_EQ(d.MaxMessage, 255);
  EXPECT_EQ(d.FlashBaseAddr, 0x010000u);
  EXPECT_EQ(d.Name(), "TVK-SIM");
  std::string value;
  // Property names match regardless of case, and values are given in decimal: 0x010000 reads as
  // 65536.
  EXPECT_TRUE(connection.ConnectionProperty("DeviceType", value));
  EXPECT_EQ(value, "258");
  EXPECT_TRUE(connection.ConnectionProperty("flashbaseaddr", value));
  EXPECT_EQ(value, "65536");

  bool wait = false;
  // Stopping sends CloseDevice with the handle and waits for its answer before the state becomes
  // Stopped.
  connection.StopConnection(wait);
  EXPECT_TRUE(wait);
  EXPECT_EQ(Control("OK"), "CloseDevice\t7");
  ASSERT_TRUE(StateIs(kStopped));
  EXPECT_FALSE(connection.Opened());
  EXPECT_TRUE(shown.empty());
}

TEST_F(TalkConnections, LoginDataReplacesTheLogin) {
  // LoginData "030202FF" supplies address size 3, word size 2, step 2 and 255 as hex bytes, text
  // after it is ignored, and no login transaction goes out.
  Start("030202FFtrailing");
  EXPECT_EQ(Control("OK\t0"), "OpenDevice\tCOM1\t5");
  ASSERT_TRUE(StateIs(kStarted));
  EXPECT_EQ(server.queue.Count(), 0u) << "no transaction";
  EXPECT_EQ(connection.Description().AddressSize, 3);
  EXPECT_EQ(connection.Description().WordSize, 2);
  EXPECT_EQ(connection.Description().AddressStep, 2);
  EXPECT_EQ(connection.Description().MaxMessage, 255);
  EXPECT_EQ(connection.Description().TalkVersion, 0x20);
}

// Every failure: state Error, the text shown, and the device closed again
// when it had been opened.
TEST_F(TalkConnections, FailuresEndInErrorAndCloseWhatWasOpened) {
  struct Case {
    const char* name;
    std::string loginData;
    std::string openReply;
    std::string loginResult;  // "" when no login goes out
    std::string text;
  };
  // An ERROR open reply means nothing was opened; each OK reply opens handle 4, which must be
  // closed again after the failure.
  const std::vector<Case> cases = {
      {"unknown port", "", "ERROR\tTalkServer: port COM1 is unknown", "", "TalkServer: port COM1 is unknown"},
      {"no answer", "", "OK\t4", "FF\tB2", "Device login error: B2"},
      {"word size 0", "", "OK\t4",
       ResultLine("FF", Kit::Bytes({0x01, 0x00, 0x20, 3, 0, 2, 0xFF, 1, 0, 2, 1, 0, 0, 0, 0, 0, 0, 1})),
       "Device login error: invalid drive description"},
      {"short answer", "", "OK\t4", ResultLine("FF", Kit::Bytes({0x01, 0x00, 0x20, 3, 2, 2, 0xFF, 1, 0})),
       "Device login error: invalid drive description"},
      {"bad LoginData", "03020GFF", "OK\t4", "", "Device login error: invalid LoginData"},
      {"LoginData word size 9", "030902FF", "OK\t4", "", "Device login error: invalid LoginData"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    // A new connection for each case, so no state carries over from the previous one.
    TTalkConnection conn{&client};
    conn.Configure("COM1", c.loginData, true);
    bool wait = false;
    conn.StartConnection(wait);
    EXPECT_EQ(Control(c.openReply).substr(0, 10), "OpenDevice");
    if (!c.loginResult.empty()) {
      server.Take(*this);
      server.Reply(c.loginResult);
    }
    ASSERT_TRUE(PumpUntil([&] { return conn.ConnectionState() == kError; }, 2000));
    EXPECT_EQ(conn.ErrorText(), c.text);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], c.text);
    // A CloseDevice is expected only when the open had succeeded.
    if (c.openReply.substr(0, 2) == "OK") {
      EXPECT_EQ(Control("OK"), "CloseDevice\t4");
      ASSERT_TRUE(PumpUntil([&] { return conn.ConnectionState() == kStopped; }, 2000));
    }
    // Once the port is closed, or was never opened, stopping has nothing to wait for and sends no
    // message.
    bool stopWait = false;
    conn.StopConnection(stopWait);
    EXPECT_FALSE(stopWait) << "nothing left to close";
    EXPECT_EQ(server.control.Count(), 0u);
  }
}

TEST_F(TalkConnections, AFailingCloseEndsInErrorOnce) {
  Start("030202FF");
  Control("OK\t2");
  ASSERT_TRUE(StateIs(kStarted));
  bool wait = false;
  connection.StopConnection(wait);
  // A failed close leaves the connection in Error rather than Stopped.
  EXPECT_EQ(Control("ERROR\tTalkServer.CloseDevice: device doesn't exist"), "CloseDevice\t2");
  ASSERT_TRUE(StateIs(kError));
  // Pumping gives a repeated CloseDevice time to show up, if one were sent.
  Pump(20);
  EXPECT_EQ(server.control.Count(), 0u) << "no second CloseDevice";
}

// The device shuts a failed service down while the failure is still closing
// the port: one CloseDevice, and the service ends Stopped.
TEST_F(TalkConnections, ShuttingDownWhileAFailureClosesThePort) {
  Start();
  Control("OK\t5");
  server.Take(*this);
  // Login fails, and the resulting close of handle 5 is still unanswered when StopConnection is
  // called.
  server.Reply("FF\tB2");
  ASSERT_TRUE(StateIs(kError));
  bool wait = false;
  connection.StopConnection(wait);
  EXPECT_TRUE(wait);
  // Only this single CloseDevice is answered, and it is enough to end in Stopped.
  EXPECT_EQ(Control("OK"), "CloseDevice\t5");
  ASSERT_TRUE(StateIs(kStopped));
  Pump(20);
  EXPECT_EQ(server.control.Count(), 0u);
}

TEST_F(TalkConnections, AnOfflineDeviceStartsWithoutAPort) {
  // With the device offline, starting completes at once without any control message.
  connection.Configure("COM1", "", false);
  bool wait = false;
  connection.StartConnection(wait);
  EXPECT_FALSE(wait);
  EXPECT_EQ(connection.ConnectionState(), kStarted);
  Pump(20);
  EXPECT_EQ(server.control.Count(), 0u);
}

TEST_F(TalkConnections, UnrequestedFramesReachTheirListeners) {
  std::vector<std::string> heard;
  // Listeners are created with a frame byte and a user value; the frame below starts with 0x87, so
  // only the first two should hear it.
  TTalkListener scopeA(0x87, 1), scopeB(0x87, 2), other(0x04, 3);
  for (TTalkListener* l : {&scopeA, &scopeB, &other}) {
    l->OnFrame = [&heard](std::string_view frame, uint32_t user) {
      heard.push_back(std::to_string(user) + ":" + std::string(frame));
    };
    l->Attach(connection);
  }
  // Adding a listener that is already attached throws.
  EXPECT_THROW(connection.AddListener(scopeA), Exception);
  TMxMessage* frame = MxGetMessage();
  frame->SetString(Kit::Bytes({0x87, 0x00, 0x05}));
  // The frame is addressed to the connection's own node with the notify tag, as an unrequested
  // frame from the drive.
  frame->SetAddress(connection.MessageQueue().Node()->NodeIndex(), 0, TTalkConnection::kNotifyTag);
  server.queue.SendMessage(frame);
  ASSERT_TRUE(PumpUntil([&] { return heard.size() >= 2; }));
  // The extra pumping would reveal a third, unwanted delivery.
  Pump(10);
  EXPECT_EQ(heard, (std::vector<std::string>{"1:" + Kit::Bytes({0x87, 0x00, 0x05}), "2:" + Kit::Bytes({0x87, 0x00, 0x05})}));
  // After Detach the count drops to two, and removing the same listener again throws with the text
  // checked below.
  scopeB.Detach();
  EXPECT_EQ(connection.ListenerCount(), 2u);
  try {
    connection.RemoveListener(scopeB);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TTalkService.AddListener: listener isn't in list");
  }
}

}  // namespace
