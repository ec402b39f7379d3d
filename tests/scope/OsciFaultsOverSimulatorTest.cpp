// The recorder protocol when the drive or the line lets it down: a fault on
// every exchange, odd answers and events, the line lost in an upload, drives
// with no or eight channels, the drive's refusals, and recording settings
// removed while they own the recorder or wait for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "script/ObjectText.h"
#include "script/SLDictionary.h"
#include "tests/ErrorOf.h"
#include "tests/scope/ScopeSimKit.h"

namespace {

using scopetest::ScopeDrive;

// Ten ticks a millisecond apart, started by a trigger that always holds
// (less, equal or greater than 0), so that the trigger command is sent too.
std::string Triggered(const std::string& section) {
  return "/NrOfSamples 10 /RecTime 0.009 /TrigCond 'TrigA' /Triggers [A [D /TriggerOn #1 /DirName '" + section +
         "' /VarName 'ActTick' /TrigEvent 14 /Level 0 ] ]";
}

TEST_F(ScopeDrive, AFaultOnAnyExchangeEndsTheRecordingCleanlyAndTheNextOneWorks) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  server->SetAnswerTimeouts(400, 5000);  // a silent drive costs less waiting
  TOsciClient& client = AddRecording("Faults", Triggered(SectionOf("ActTick")), {"ActTick"});

  // Each exchange by the start of its request (a block read by the address
  // of channel 1's buffer).
  struct Exchange {
    const char* state;
    std::string prefix;
  };
  const std::vector<Exchange> exchanges = {
      {"Prepare", "8601"},        {"ConfigStart", "85000F"}, {"Timing", "8502"},          {"Samples", "8503"},
      {"Mode", "8501"},           {"Triggers", "8580"},      {"Channels", "8540"},        {"ChannelAddress", "8541"},
      {"Arm", "8600"},            {"UploadCheck", "8420"},   {"BufferAddresses", "8460"}, {"RingStart", "8423"},
      {"TriggerPosition", "8424"}, {"ValidCount", "8425"},   {"BlockRead", "30000010"}};
  struct Fault {
    const char* name;
    std::string (*control)(const std::string& prefix);
  };
  const Fault faults[] = {
      {"NoAnswer", [](const std::string& p) { return "drop 1 prefix=" + p; }},
      {"ShortAnswer", [](const std::string& p) { return "short 1 1 prefix=" + p; }},
      {"ErrorStatus", [](const std::string& p) { return "fail 0x" + p.substr(0, 2) + " 0x09 1 prefix=" + p; }}};

  for (const Exchange& exchange : exchanges) {
    for (const Fault& fault : faults) {
      // A short block answer is padded with zeros by the talk layer: the
      // recording cannot tell it from a sample of 0.
      if (exchange.prefix.rfind("30", 0) == 0 && std::string(fault.name) == "ShortAnswer") continue;
      SCOPED_TRACE(std::string(exchange.state) + " " + fault.name);
      const size_t faultsBefore = sim.LogData("FAULT").size();
      const size_t shownBefore = shown.size();
      ASSERT_EQ(sim.Control(fault.control(exchange.prefix)), "OK");
      EXPECT_TRUE(Record(client, TOsciClient::reNoData)) << ::testing::PrintToString(events);
      ASSERT_TRUE(AtRest());
      EXPECT_EQ(sim.LogData("FAULT").size(), faultsBefore + 1) << "the fault hit";
      EXPECT_TRUE(EndedWithoutData(client));
      EXPECT_FALSE(client.HasData);
      EXPECT_GT(shown.size(), shownBefore) << "the failure is shown";
      EXPECT_TRUE(Record(client, TOsciClient::reUploaded)) << (shown.empty() ? "" : shown.back());
      EXPECT_EQ(client.Channels[0].Count(), 10);
    }
  }
}

// At login the recorder is read and initialised; a fault there leaves the
// oscilloscope in error with its reason, and the next login works.
TEST_F(ScopeDrive, AFaultAtLoginLeavesTheOscilloscopeInErrorWithItsReason) {
  server->SetAnswerTimeouts(400, 5000);
  struct Case {
    const char* control;
    const char* reason;
  };
  const Case cases[] = {{"drop 1 prefix=8421", "Actor Result = "},
                        {"short 1 1 prefix=8421", "recorder answer too short"},
                        {"fail 0x84 0x09 1 prefix=8421", "Actor Result = 9"},
                        {"drop 1 prefix=850008", "Error: Actor result = "},
                        {"short 1 1 prefix=850008", "Error: Actor result = "},
                        {"fail 0x85 0x09 1 prefix=850008", "Error: Actor result = 9"}};
  const auto restart = [&] {
    if (manager->HasDevice("Box1")) {
      LogInAgain();
    } else {
      LogIn();
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    ASSERT_EQ(sim.Control(c.control), "OK");
    sink.Clear();
    restart();
    EXPECT_EQ(Osci().State(), ssError);
    EXPECT_TRUE(sink.Has(std::string("couldn't start oscilloscope service: ") + c.reason))
        << ::testing::PrintToString(sink.lines);
  }
  restart();
  ASSERT_EQ(Osci().State(), ssStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& client = AddRecording("After", "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  EXPECT_TRUE(Record(client, TOsciClient::reUploaded)) << (shown.empty() ? "" : shown.back());
}

TEST_F(ScopeDrive, AnswersThatDescribeNoRecordingEndItWithoutReadingTheBuffers) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& client = AddRecording("Odd", "/NrOfSamples 40 /RecTime 0.039", {"ActTick"});
  struct Case {
    const char* next;
    const char* message;
  };
  for (const Case& c : {Case{"valid=0", "The drive recorded no valid samples."},
                        Case{"valid=41", "(ring start 0, valid count 41)"},
                        Case{"ringstart=40", "(ring start 40, valid count 40)"}}) {
    SCOPED_TRACE(c.next);
    ASSERT_EQ(sim.Control(std::string("scope-next ") + c.next), "OK");
    const size_t reads = sim.LogData("RX").size();
    ASSERT_TRUE(Record(client, TOsciClient::reNoData));
    ASSERT_TRUE(AtRest());
    EXPECT_TRUE(EndedWithoutData(client));
    EXPECT_NE(shown.back().find(c.message), std::string::npos) << shown.back();
    const std::vector<std::string> rx = sim.LogData("RX");
    EXPECT_TRUE(std::none_of(rx.begin() + static_cast<std::ptrdiff_t>(reads), rx.end(),
                             [](const std::string& frame) { return frame.rfind("30 00 00 10", 0) == 0; }))
        << "no buffer read";
  }
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded));
}

// Half the samples lie before the arming and do not exist; the drive's ring
// starts at 30 of 40, so the 20 valid samples wrap at the buffer's end.
TEST_F(ScopeDrive, ARingStartBeyondTheValidCountWrapsAtTheBuffersEnd) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& client =
      AddRecording("Wrap", "/NrOfSamples 40 /RecTime 0.039 /Pretrigger #1 /PretValue 50", {"ActTick"});
  ASSERT_EQ(sim.Control("scope-ringstart 30"), "OK");
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded)) << (shown.empty() ? "" : shown.back());
  const TChanData& ticks = client.Channels[0];
  ASSERT_EQ(ticks.Count(), 20);
  for (int i = 1; i < ticks.Count(); ++i)
    EXPECT_EQ(static_cast<int64_t>(ticks.GetValue(i) - ticks.GetValue(i - 1) + 65536) % 65536, 1) << i;
}

TEST_F(ScopeDrive, StrayAndMalformedEventsChangeNothing) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& client = AddRecording("Quiet", "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  const size_t frames = RecorderFrames().size();
  // Sampling end with no recording, no code, an unknown code, a period
  // event too short, and a period of 0.
  for (const char* event : {"8702", "87", "8705", "870301", "870300000000"}) {
    ASSERT_EQ(sim.Control(std::string("event ") + event), "OK") << event;
  }
  Pump(200);
  EXPECT_EQ(RecorderFrames().size(), frames) << "nothing asked of the drive";
  EXPECT_EQ(Osci().Protocol(), TOsciService::psIdle);
  EXPECT_DOUBLE_EQ(Osci().BasePeriod(), 1e-6);
  EXPECT_TRUE(sink.Has("unknown recorder event 5"));
  EXPECT_TRUE(shown.empty()) << shown.front();
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded));
  EXPECT_EQ(client.Channels[0].Count(), 10);

  // A sampling end while the timing command waits for its (slow) answer
  // does not cut the configuration short.
  ASSERT_EQ(sim.Control("latency 200"), "OK");
  events.clear();
  client.StartRecording();
  ASSERT_TRUE(PumpUntil([&] { return RecorderFrames().back().rfind("85 02", 0) == 0; }, 5000));
  ASSERT_EQ(sim.Control("event 8702"), "OK");
  ASSERT_EQ(sim.Control("latency 0"), "OK");
  ASSERT_TRUE(PumpUntil([&] { return !events.empty() && events.back() != TOsciClient::reStarted; }, 10000));
  EXPECT_EQ(events.back(), TOsciClient::reUploaded) << (shown.empty() ? "" : shown.back());

  // A short recording ends before the arm command's (slow) answer is in:
  // the end is not stray but taken with the answer, once per arming in
  // continuous mode too.
  TOsciClient& brief = AddRecording("Brief", "/NrOfSamples 10 /RecTime 0.000009", {"ActTick"});
  ASSERT_EQ(sim.Control("latency 100"), "OK");
  ASSERT_TRUE(Record(brief, TOsciClient::reUploaded)) << ::testing::PrintToString(events);
  TOsciClient& loop =
      AddRecording("Loop", "/NrOfSamples 10 /RecTime 0.000009 /AcqMode 'Continuous'", {"ActTick"});
  const auto arms = [&] {
    const std::vector<std::string> all = RecorderFrames();
    return std::count(all.begin(), all.end(), "86 00");
  };
  const auto armsBefore = arms();
  events.clear();
  loop.StartRecording();
  ASSERT_TRUE(PumpUntil([&] { return arms() >= armsBefore + 3; }, 10000)) << "re-armed after each end";
  loop.AbortRecording();
  ASSERT_TRUE(PumpUntil([&] { return loop.RunState() == TOsciClient::rsIdle; }, 10000));
  ASSERT_TRUE(AtRest());
  ASSERT_EQ(sim.Control("latency 0"), "OK");
}

TEST_F(ScopeDrive, TheLineLostInAnUploadEndsItWithoutData) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  server->SetAnswerTimeouts(400, 5000);
  TOsciClient& client = AddRecording("Lost", "/NrOfSamples 2000 /RecTime 0.1999", {"ActTick", "ActSpeed"});
  // The drive stops answering at the third block of channel 1 (blocks of
  // 252 bytes from 0x100000).
  ASSERT_EQ(sim.Control("drop 1 prefix=30F80110"), "OK");
  ASSERT_TRUE(Record(client, TOsciClient::reNoData, 15000));
  ASSERT_TRUE(AtRest());
  EXPECT_TRUE(EndedWithoutData(client));
  EXPECT_NE(shown.back().find(".BlockReader: Result = "), std::string::npos) << shown.back();

  // The port goes away while the program waits for the fourth block of
  // channel 2 (from 0x110000).
  ASSERT_EQ(sim.Control("drop 1 prefix=30F40211"), "OK");
  events.clear();
  client.StartRecording();
  ASSERT_TRUE(PumpUntil([&] { return sim.LogData("FAULT").size() == 2; }, 15000));
  sim.Control("hangup 1000", 50);  // the line comes back a second later, the program's port does not
  ASSERT_TRUE(PumpUntil([&] { return !events.empty() && events.back() != TOsciClient::reStarted; }, 15000));
  ASSERT_TRUE(AtRest());
  EXPECT_TRUE(EndedWithoutData(client));
  // Logged in again over the line that is back, the next recording works.
  Pump(1200);
  LogInAgain();
  ASSERT_EQ(Osci().State(), ssStarted);
  client.User.NrOfSamples = 10;
  client.User.RecTime = 0.009;
  EXPECT_TRUE(Record(client, TOsciClient::reUploaded, 20000)) << (shown.empty() ? "" : shown.back());
}

TEST_F(ScopeDrive, ADriveWithoutChannelsCannotRecord) {
  ASSERT_EQ(sim.Control("scope-info channels=0"), "OK");
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Osci().State(), ssStarted);
  EXPECT_EQ(Osci().ChannelCount(), 0);
  EXPECT_TRUE(sink.Has(TOsciService::kCannotRecord));
  TOsciClient& client = AddRecording("None", "/NrOfSamples 10 /RecTime 0.009", {});
  const size_t frames = RecorderFrames().size();
  EXPECT_EQ(testkit::ErrorOf([&] { client.StartRecording(); }), TOsciService::kCannotRecord);
  Pump(100);
  EXPECT_EQ(RecorderFrames().size(), frames);
  EXPECT_FALSE(client.Requested());
  EXPECT_EQ(client.RunState(), TOsciClient::rsIdle);
}

// The settings follow the drive's eight channels; the windows draw the
// first four (four y axes).
TEST_F(ScopeDrive, EightChannelsAreSetAndRecorded) {
  ASSERT_EQ(sim.Control("scope-info channels=8 stride=0x8000"), "OK");
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Osci().ChannelCount(), 8);
  TOsciClient& client =
      AddRecording("Eight", "/NrOfSamples 10 /RecTime 0.009",
                   {"ActTick", "ActSpeed", "ActTick", "ActSpeed", "ActTick", "ActSpeed", "ActTick", "ActTick"});
  EXPECT_EQ(client.User.Channels.size(), 8u);
  EXPECT_EQ(client.Channels.size(), 8u);
  EXPECT_EQ(client.Display.Channels.size(), 4u);
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded)) << (shown.empty() ? "" : shown.back());
  bool eighth = false;
  for (const std::string& frame : RecorderFrames()) eighth = eighth || frame == "85 40 80 84";
  EXPECT_TRUE(eighth) << "channel 8 is the mask's top bit";
  EXPECT_EQ(client.Channels[7].Count(), 10);
  EXPECT_EQ(client.Channels[7].GetValue(9) - client.Channels[0].GetValue(9), 0.0) << "the same ticks";
}

TEST_F(ScopeDrive, APretriggerTheDriveCannotHoldIsRefused) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  // All samples before the trigger: nothing left for the trigger sample.
  TOsciClient& client =
      AddRecording("Before", "/NrOfSamples 20 /RecTime 0.019 /Pretrigger #1 /PretValue 100", {"ActTick"});
  ASSERT_TRUE(Record(client, TOsciClient::reNoData));
  ASSERT_TRUE(AtRest());
  EXPECT_EQ(shown.back(), "Error: Pretrigger value too large.");
  EXPECT_TRUE(EndedWithoutData(client));
  EXPECT_FALSE(client.HasData);
  client.User.PretValue = 95;
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded)) << (shown.empty() ? "" : shown.back());
}

TEST_F(ScopeDrive, ADamagedRecordingFileChangesNothingInTheSetting) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& client = AddRecording("Kept", "/NrOfSamples 20 /RecTime 0.019", {"ActTick", "ActSpeed"});
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded));
  std::string file = TSLObjectText().ObjectToText(client.SaveRecording().get());
  // Another recording's file, a value of its second channel damaged.
  client.User.NrOfSamples = 10;
  const std::string settings = TSLObjectText().ObjectToText(client.User.Save().get());
  const std::string csv = client.Csv();
  const size_t last = file.rfind("/DataArray [A ");
  ASSERT_NE(last, std::string::npos) << file;
  file.insert(last + std::strlen("/DataArray [A "), "'x' ");
  TSLRef<TSLObject> damaged(TSLObjectText().TextToObject(file));
  const std::string error =
      testkit::ErrorOf([&] { client.LoadRecording(dynamic_cast<TSLDictionary&>(*damaged)); });
  EXPECT_NE(error.find("\"DataArray\" of entry 1"), std::string::npos) << error;
  EXPECT_EQ(TSLObjectText().ObjectToText(client.User.Save().get()), settings);
  EXPECT_EQ(client.Csv(), csv);
  EXPECT_TRUE(client.HasData);
}

TEST_F(ScopeDrive, RemovingTheRecordingSettingThatWaitsForItsTriggerStopsTheDriveAndTheQueueMovesOn) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& first = AddRecording("Armed", "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  TOsciClient& queued = AddRecording("Queued", "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  TOsciClient& leaving = AddRecording("Leaving", "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  ASSERT_EQ(sim.Control("scope-next never=1"), "OK");
  events.clear();
  first.StartRecording();
  ASSERT_TRUE(PumpUntil(
      [&] {
        return Osci().Protocol() == TOsciService::psIdle && first.RunState() == TOsciClient::rsRunning &&
               RecorderFrames().back() == "86 00";
      },
      5000));
  queued.StartRecording();
  leaving.StartRecording();
  Pump(50);
  // A setting that waits in the queue leaves it: nothing is sent for it.
  Osci().RemoveSetting(Osci().IndexOfSetting("Leaving"));
  EXPECT_EQ(events, (std::vector<uint8_t>{TOsciClient::reStarted, TOsciClient::reNoData}));
  // The armed one: the drive is stopped, the lock is free, the queue goes on.
  events.clear();
  Osci().RemoveSetting(Osci().IndexOfSetting("Armed"));
  EXPECT_EQ(events, std::vector<uint8_t>{TOsciClient::reNoData});
  EXPECT_EQ(Osci().CurrentClient(), nullptr);
  EXPECT_EQ(Osci().Provider().UpdateCount(), 0);
  ASSERT_TRUE(PumpUntil([&] { return events.size() >= 3; }, 10000)) << ::testing::PrintToString(events);
  EXPECT_EQ(events, (std::vector<uint8_t>{TOsciClient::reNoData, TOsciClient::reStarted, TOsciClient::reUploaded}));
  EXPECT_TRUE(queued.HasData);
  const std::vector<std::string> frames = RecorderFrames();
  const auto stop = std::find(frames.begin(), frames.end(), "86 03");
  ASSERT_NE(stop, frames.end()) << "the armed drive was stopped";
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "86 01"), 2) << "two recordings prepared, none for the leaver";
  EXPECT_EQ(Osci().SettingCount(), 1);
}

TEST_F(ScopeDrive, RemovingTheRecordingSettingInItsUploadLetsTheViewsGo) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& client = AddRecording("Uploading", "/NrOfSamples 4000 /RecTime 0.3999", {"ActTick", "ActSpeed"});
  TOsciClient& next = AddRecording("Next", "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  events.clear();
  client.StartRecording();
  ASSERT_TRUE(PumpUntil([&] { return Osci().Provider().UpdateCount() > 0; }, 10000));
  Osci().RemoveSetting(Osci().IndexOfSetting("Uploading"));
  EXPECT_EQ(Osci().Provider().UpdateCount(), 0) << "the views see the data again at once";
  EXPECT_EQ(events.back(), TOsciClient::reNoData);
  ASSERT_TRUE(AtRest());
  EXPECT_TRUE(Record(next, TOsciClient::reUploaded)) << (shown.empty() ? "" : shown.back());
  EXPECT_EQ(Osci().Provider().UpdateCount(), 0);
}

}  // namespace
