// The oscilloscope service against the simulated drive's recorder: the
// recorder read at login, a recording's command sequence and its samples,
// the drive's refusals, abort, continuous recording, and the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "scope/OsciDataInterface.h"
#include "script/ObjectText.h"
#include "script/SLDictionary.h"
#include "tests/scope/ScopeSimKit.h"

namespace {

using scopetest::ScopeDrive;

TEST_F(ScopeDrive, LoginReadsTheRecorderAndInitialisesIt) {
  ASSERT_EQ(LogIn(), dsStarted) << (shown.empty() ? "" : shown.front());
  TOsciService& osci = Osci();
  EXPECT_EQ(osci.State(), ssStarted);
  // Login reads the recorder's base period (1 µs), its sample limit, and its channel and trigger
  // counts, as these frames show.
  EXPECT_DOUBLE_EQ(osci.BasePeriod(), 1e-6);
  EXPECT_EQ(osci.MaxSamples(), 8192);
  EXPECT_EQ(osci.ChannelCount(), 4);
  EXPECT_EQ(osci.TriggerCount(), 2);
  EXPECT_EQ(RecorderFrames(), (std::vector<std::string>{"84 21", "85 00 08"}));
  EXPECT_EQ(osci.Item()->Caption(), "Oscilloscope");
}

TEST_F(ScopeDrive, ARecordingSendsItsSettingsArmsAndUploadsTheRing) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  // 100 samples a millisecond apart: the drive's tick counter counts them.
  TOsciClient& client = AddRecording("Ticks", "/NrOfSamples 100 /RecTime 0.099", {"ActTick", "ActSpeed"});
  // 0.099 s over 99 intervals is 1 ms, and 1 ms / 1 µs gives a divider of 1000.
  EXPECT_EQ(client.Effective.Divider, 1000);
  EXPECT_EQ(client.User.Channels.size(), 4u) << "padded to the drive's channels";
  EXPECT_EQ(client.User.Channels[0].VarRamAddr, 0x100u);
  EXPECT_EQ(client.User.Channels[1].VarType, 1) << "SInt16";
  // Only the frames sent after this count belong to the recording.
  const size_t before = RecorderFrames().size();
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded)) << (shown.empty() ? "" : shown.back());
  const std::vector<std::string> all = RecorderFrames();
  const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  // The whole sequence is pinned, so a reordered, missing or extra frame fails the test.
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "86 01", "85 00 0F", "85 02 E8 03 00 00", "85 03 64 00", "85 01 05",
                      "85 40 01 84", "85 41 00 00 01 00 00", "85 40 02 84", "85 41 01 02 01 00 00",
                      "85 40 04 00", "85 40 08 00", "86 00",
                      "84 20", "84 60 00", "84 60 01", "84 60 02", "84 60 03", "84 23", "84 24", "84 25"}));
  EXPECT_EQ(events, (std::vector<uint8_t>{TOsciClient::reStarted, TOsciClient::reUploaded}));
  EXPECT_TRUE(client.HasData);
  EXPECT_EQ(client.RunState(), TOsciClient::rsIdle);
  EXPECT_EQ(Osci().CurrentClient(), nullptr);
  EXPECT_EQ(statuses.back(), "Ready");
  // No update lock is left open after the recording.
  EXPECT_EQ(Osci().Provider().UpdateCount(), 0) << "the lock is let go";

  const TChanData& ticks = client.Channels[0];
  ASSERT_EQ(ticks.Count(), 100);
  // The tick counter wraps at 65536. Adding 65536 before the modulo keeps a wrapped step of 1, for
  // example from 65535 to 0, equal to 1.
  for (int i = 1; i < ticks.Count(); ++i)
    EXPECT_EQ(static_cast<int64_t>(ticks.GetValue(i) - ticks.GetValue(i - 1) + 65536) % 65536, 1) << i;
  EXPECT_DOUBLE_EQ(ticks.SamplePeriod, 1e-3);
  // A tenth of the sine's period: it moves, within its amplitude.
  const TChanData& sine = client.Channels[1];
  double min = 0, max = 0;
  sine.GetMaxMin(min, max);
  EXPECT_LT(min, max);
  // Raw values are read as signed 16-bit numbers.
  for (int i = 0; i < sine.Count(); ++i) EXPECT_LE(std::abs(static_cast<int16_t>(sine.Raw(i))), 1000) << i;
  // Channel 2 was not chosen, so it has no samples.
  EXPECT_EQ(client.Channels[2].Count(), 0);
}

// The drive's ring starts where it likes; the samples come back in time order.
TEST_F(ScopeDrive, AFullRingIsReadFromItsOldestSample) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& client = AddRecording("Ring", "/NrOfSamples 40 /RecTime 0.039", {"ActTick"});
  // The simulated ring starts at index 13. The ticks still step by one from the oldest sample.
  ASSERT_EQ(sim.Control("scope-ringstart 13"), "OK");
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded));
  const TChanData& ticks = client.Channels[0];
  ASSERT_EQ(ticks.Count(), 40);
  for (int i = 1; i < ticks.Count(); ++i)
    EXPECT_EQ(static_cast<int64_t>(ticks.GetValue(i) - ticks.GetValue(i - 1) + 65536) % 65536, 1) << i;
  // A ring start the buffer cannot have ends the recording without data.
  ASSERT_EQ(sim.Control("scope-next ringstart=40"), "OK");
  // A 40-sample buffer has ring starts 0..39, so 40 ends the recording without data and says so.
  ASSERT_TRUE(Record(client, TOsciClient::reNoData));
  EXPECT_NE(shown.back().find("ring start 40"), std::string::npos) << shown.back();
  EXPECT_EQ(Osci().Provider().UpdateCount(), 0) << "the lock is let go";
}

TEST_F(ScopeDrive, APretriggerGivesTheSamplesBeforeTheTriggerNegativeTimes) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  // PretValue 20 of 50 samples gives 10 samples before the trigger. At 1 ms apart, the first one
  // is at −10 ms.
  TOsciClient& client = AddRecording(
      "Pre", "/NrOfSamples 50 /RecTime 0.049 /Pretrigger #1 /PretValue 20 /TrigCond 'TrigA' /Triggers [A "
             "[D /TriggerOn #1 /DirName '" + SectionOf("ActTick") + "' /VarName 'ActTick' /TrigEvent 4 /Level 70000 ] ]",
      {"ActTick"});
  ASSERT_EQ(sim.Control("scope-next never=1"), "OK");  // the trigger comes from the test
  events.clear();
  client.StartRecording();
  ASSERT_TRUE(PumpUntil([&] { return Osci().Protocol() == TOsciService::psIdle && !events.empty(); }, 5000));
  Pump(150);  // the pretrigger samples exist: the drive sampled long enough
  ASSERT_EQ(sim.Control("scope-trigger"), "OK");
  // Waiting for a second event means the recording was uploaded after the trigger.
  ASSERT_TRUE(PumpUntil([&] { return events.size() >= 2; }, 5000));
  EXPECT_EQ(events.back(), TOsciClient::reUploaded) << (shown.empty() ? "" : shown.back());
  EXPECT_DOUBLE_EQ(client.FirstSampleTime, -10e-3);
  EXPECT_DOUBLE_EQ(client.Channels[0].FirstSampleTime, -10e-3);
  // The level held to UInt16: 70000 is sent as 65535.
  bool levelSent = false;
  for (const std::string& frame : RecorderFrames()) levelSent = levelSent || frame == "85 80 00 84 04 00 01 00 FF FF";
  EXPECT_TRUE(levelSent);
}

TEST_F(ScopeDrive, TheDrivesRefusalIsShownAndTheRecordingEndsWithoutData) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& client = AddRecording("Big", "/NrOfSamples 9000 /RecTime 1", {"ActTick"});
  // 9000 samples exceed the recorder's 8192, so the drive refuses the recording.
  ASSERT_TRUE(Record(client, TOsciClient::reNoData));
  EXPECT_EQ(shown.back(), "Error: Sampling size too large.");
  EXPECT_FALSE(client.HasData);
  EXPECT_EQ(Osci().CurrentClient(), nullptr);
  EXPECT_EQ(Osci().Provider().UpdateCount(), 0);
  // The next recording works.
  client.User.NrOfSamples = 10;
  // The refusal leaves nothing behind: the same client records again with smaller settings.
  client.User.RecTime = 0.009;
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded));
}

TEST_F(ScopeDrive, AbortStopsARecordingThatWaitsForItsTrigger) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& first = AddRecording("Waits", "/NrOfSamples 10 /RecTime 0.009 /TrigCond 'TrigA' /Triggers [A [D "
                                    "/TriggerOn #1 /DirName '" + SectionOf("ActTick") + "' /VarName 'ActTick' /TrigEvent 4 /Level 1 ] ]",
                                    {"ActTick"});
  TOsciClient& second = AddRecording("Queued", "/NrOfSamples 10 /RecTime 0.009", {"ActTick"});
  ASSERT_EQ(sim.Control("scope-next never=1"), "OK");
  first.StartRecording();
  // The first recording is armed and holds the recorder while it waits for its trigger.
  ASSERT_TRUE(PumpUntil([&] { return Osci().Protocol() == TOsciService::psIdle && Osci().CurrentClient() == &first; }, 5000));
  second.StartRecording();  // waits for the recorder
  Pump(50);
  EXPECT_EQ(second.RunState(), TOsciClient::rsIdle);
  EXPECT_TRUE(second.Requested());
  second.AbortRecording();  // leaves the queue
  first.AbortRecording();
  ASSERT_TRUE(PumpUntil([&] { return Osci().CurrentClient() == nullptr && Osci().Protocol() == TOsciService::psIdle; }, 5000));
  EXPECT_EQ(first.RunState(), TOsciClient::rsIdle);
  EXPECT_FALSE(first.HasData);
  EXPECT_FALSE(second.Requested());
  // Both the aborted recording and the queued one end with no data.
  EXPECT_EQ(std::count(events.begin(), events.end(), TOsciClient::reNoData), 2);
  EXPECT_EQ(RecorderFrames().back(), "84 20") << "stopped, then the status said: no data";
}

TEST_F(ScopeDrive, ContinuousRecordingRepeatsUntilStopped) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& client =
      AddRecording("Loop", "/NrOfSamples 10 /RecTime 0.009 /AcqMode 'Continuous' /ShowResult #1", {"ActTick"});
  events.clear();
  client.StartRecording();
  // At least three uploads arrive while the client stays running.
  ASSERT_TRUE(PumpUntil([&] { return std::count(events.begin(), events.end(), TOsciClient::reUploaded) >= 3; }, 10000));
  EXPECT_EQ(client.RunState(), TOsciClient::rsRunning);
  client.StopRecording();
  ASSERT_TRUE(PumpUntil([&] { return client.RunState() == TOsciClient::rsIdle; }, 5000));
  // Stopping lets the running recording finish, so the last event is an upload.
  EXPECT_EQ(events.back(), TOsciClient::reUploaded) << "the running recording was the last";
  EXPECT_EQ(Osci().CurrentClient(), nullptr);
  EXPECT_EQ(statuses.back(), "Ready");
}

TEST_F(ScopeDrive, ARecordingFileGivesBackItsValuesAndSettingsSurviveTheConfiguration) {
  ASSERT_EQ(LogIn(), dsStarted);
  ASSERT_TRUE(Settle());
  TOsciClient& client = AddRecording("Saved", "/NrOfSamples 20 /RecTime 0.019", {"ActTick", "ActSpeed"});
  ASSERT_TRUE(Record(client, TOsciClient::reUploaded));
  // The recording goes to its text form and is loaded into another setting, channel by channel.
  const std::string file = TSLObjectText().ObjectToText(client.SaveRecording().get());
  TOsciClient& other = AddRecording("Other", "", {});
  TSLRef<TSLObject> parsed(TSLObjectText().TextToObject(file));
  other.LoadRecording(dynamic_cast<TSLDictionary&>(*parsed));
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(other.Channels[static_cast<size_t>(c)].Count(), 20);
    for (int i = 0; i < 20; ++i)
      EXPECT_DOUBLE_EQ(other.Channels[static_cast<size_t>(c)].GetValue(i), client.Channels[static_cast<size_t>(c)].GetValue(i));
  }
  EXPECT_EQ(other.Csv(), client.Csv());
  // The CSV header names each channel by section and variable, and adds the unit in brackets where
  // there is one.
  EXPECT_EQ(client.Csv().substr(0, client.Csv().find("\r\n")),
            "Time(s)," + SectionOf("ActTick") + ": ActTick," + SectionOf("ActSpeed") + ": ActSpeed(" +
                client.Channels[1].Unit + "),");

  // Saved with the configuration and loaded back.
  TModuleService& modules = dynamic_cast<TModuleService&>(Device().GetService("ModuleService"));
  modtest::ProgramDir out;
  modules.FileName = out.path + "/drive.tvc";
  // The settings' text before the save is compared with what comes back after the configuration is
  // saved and loaded.
  const std::string before = TSLObjectText().ObjectToText(client.User.Save().get());
  modules.SaveAll();
  ASSERT_TRUE(PumpUntil([&] { return modules.Operation() == TModuleService::opNone; }, 20000));
  ASSERT_EQ(sim.Control("option pending.89=0"), "OK");
  modules.LoadAll();
  ASSERT_TRUE(PumpUntil([&] { return modules.Operation() == TModuleService::opNone; }, 30000));
  ASSERT_EQ(Osci().SettingCount(), 2);
  const int index = Osci().IndexOfSetting("Saved");
  ASSERT_GE(index, 0);
  // The reloaded "Saved" setting matches its settings from before the save.
  EXPECT_EQ(TSLObjectText().ObjectToText(Osci().Setting(index).User.Save().get()), before);
}

}  // namespace
