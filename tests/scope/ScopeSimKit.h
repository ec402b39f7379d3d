#pragma once
// The variable fixture's device with an oscilloscope service after its
// variable service, logged in to the simulated drive with its recorder.
#include <algorithm>
#include <string>
#include <vector>

#include "scope/OsciClient.h"
#include "scope/OsciManager.h"
#include "scope/OsciService.h"
#include "script/ObjectText.h"
#include "tests/variables/VariableSimKit.h"

namespace scopetest {

class ScopeDrive : public vartest::VariableDrive {
 protected:
  // simulatorArgs come after the image (a benchmark paces the line with "--baud").
  explicit ScopeDrive(const std::vector<std::string>& simulatorArgs = {}) : VariableDrive(simulatorArgs) {
    extraServices += " [D /Name 'OsciService' /Profile 'ServiceProfiles\\Osci' ]";
    extraProfiles += " /Osci [D /Name 'OsciService' /Caption 'Oscilloscope' /Visible #1 ]";
  }
  void RegisterMoreServices(TDeviceManager& devices) override {
    VariableDrive::RegisterMoreServices(devices);
    SetProgramOsciManager(&osciManager);
    devices.RegisterDeviceService<TOsciService>(TOsciService::kServiceName);
  }
  void TearDown() override {
    VariableDrive::TearDown();
    SetProgramOsciManager(nullptr);
  }

  TOsciService& Osci() { return dynamic_cast<TOsciService&>(Device().GetService(TOsciService::kServiceName)); }

  // The section of the generated variable of that name.
  std::string SectionOf(const std::string& variable) {
    for (int d = 0; d < Vars().DirCount(); ++d)
      if (Vars().GetDirItem(d).FindVar(variable) != nullptr) return Vars().GetDirItem(d).Name();
    ADD_FAILURE() << "no variable " << variable;
    return {};
  }

  // A recording setting whose channels record the named variables.
  TOsciClient& AddRecording(const std::string& name, const std::string& general,
                            const std::vector<std::string>& channels) {
    std::string list;
    for (const std::string& variable : channels)
      list += "[D /ChannelOn #1 /DirName '" + SectionOf(variable) + "' /VarName '" + variable + "' ] ";
    TSLRef<TSLObject> settings(TSLObjectText().TextToObject("[D /GeneralSettings [D " + general + " /Channels [A " +
                                                            list + "] ] ]"));
    TOsciClient& client = Osci().AddSetting(name, dynamic_cast<TSLDictionary*>(settings.get()));
    client.OnRunEvent = [this](TOsciClient&, uint8_t event) { events.push_back(event); };
    client.OnStatus = [this](TOsciClient&, const std::string& text) { statuses.push_back(text); };
    return client;
  }
  // Records once; true when the recording ended with the expected event.
  bool Record(TOsciClient& client, uint8_t expected, int timeoutMs = 10000) {
    events.clear();
    client.StartRecording();
    return PumpUntil([&] { return !events.empty() && events.back() != TOsciClient::reStarted; }, timeoutMs) &&
           events.back() == expected;
  }
  // A recording ended and left nothing behind: it ended once, without data
  // (run event 1), the client is idle, nobody owns the recorder, the
  // protocol waits and the views' lock is free.
  ::testing::AssertionResult EndedWithoutData(const TOsciClient& client) {
    if (std::count(events.begin(), events.end(), TOsciClient::reNoData) != 1 ||
        events.back() != TOsciClient::reNoData)
      return ::testing::AssertionFailure() << "run events " << ::testing::PrintToString(events);
    if (client.RunState() != TOsciClient::rsIdle)
      return ::testing::AssertionFailure() << "run state " << int{client.RunState()};
    if (Osci().CurrentClient() != nullptr) return ::testing::AssertionFailure() << "the recorder is still owned";
    if (Osci().Protocol() != TOsciService::psIdle)
      return ::testing::AssertionFailure() << "protocol state " << int{Osci().Protocol()};
    if (Osci().Provider().UpdateCount() != 0) return ::testing::AssertionFailure() << "the views' lock is held";
    return ::testing::AssertionSuccess();
  }
  // Waits until the protocol is back at rest after the recording's end.
  bool AtRest(int timeoutMs = 5000) {
    return PumpUntil([&] { return Osci().CurrentClient() == nullptr && Osci().Protocol() == TOsciService::psIdle; },
                     timeoutMs);
  }
  // The recorder's frames sent since the mark, as hex.
  std::vector<std::string> RecorderFrames() {
    std::vector<std::string> frames;
    for (const std::string& rx : sim.LogData("RX"))
      if (rx.rfind("84", 0) == 0 || rx.rfind("85", 0) == 0 || rx.rfind("86", 0) == 0) frames.push_back(rx);
    return frames;
  }

  TOsciManager osciManager;
  std::vector<uint8_t> events;
  std::vector<std::string> statuses;
};

}  // namespace scopetest
