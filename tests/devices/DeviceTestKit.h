#pragma once
// Devices on a scheduler the test steps by hand, a registry filled from object
// text, and a test service whose behaviour its configuration names ("Mode"),
// recording every call in one log shared by all services.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/log/DebugManager.h"
#include "app/registry/ProgramRegistry.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/DeviceService.h"
#include "runtime/Exception.h"
#include "runtime/MxScheduler.h"
#include "script/ObjectText.h"
#include "script/RefObj.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "script/StorageManager.h"
#include "tests/runtime/TaskTestKit.h"

namespace devtest {

// Steps the scheduler until no task is ready (at most maxSteps); the number
// of steps taken.
inline int Pump(TMxScheduler& scheduler, int maxSteps = 1000) {
  int steps = 0;
  while (steps < maxSteps && scheduler.ReadyCount() > 0) {
    scheduler.Step();
    ++steps;
  }
  return steps;
}

// The framework's message boxes, caught for as long as this lives.
struct ShownMessages {
  ShownMessages() {
    devices::SetMessageSink([this](std::string_view text) { texts.emplace_back(text); });
  }
  ~ShownMessages() { devices::SetMessageSink(nullptr); }
  std::vector<std::string> texts;
};

struct CallLog {
  std::vector<std::string> calls;
  void Add(std::string call) { calls.push_back(std::move(call)); }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

inline CallLog& Log() {
  static CallLog log;
  return log;
}

// Modes: "start" (Started at once), "steps" (Starting, then Started),
// "after:<name>" (Starting until that service is Started), "fail" (Error),
// "throw" (Startup raises), "never" (stays Starting), "async" (sets Wait and
// stays Starting until the test finishes it), "shutthrow" (ShutDown raises).
class TTestService : public TDeviceService {
 public:
  TTestService(TDevice& device, TSLDictionary* config) : TDeviceService(device, config) {
    if (config != nullptr && config->NameExists("Mode"))
      mode_ = dynamic_cast<TSLString*>(config->GetObjWithName("Mode"))->GetText();
  }
  ~TTestService() override { Log().Add("Free " + Name()); }
  const char* ClassName() const override { return "TTestService"; }

  void Setup() override { Log().Add("Setup " + Name()); }
  void Startup(bool& wait) override {
    Log().Add("Startup " + Name());
    if (mode_ == "start") {
      SetState(ssStarted);
    } else if (mode_ == "steps") {
      SetState(State() == ssStopped ? ssStarting : ssStarted);
    } else if (mode_.rfind("after:", 0) == 0) {
      TDeviceService& other = Device().GetService(mode_.substr(6));
      SetState(other.State() == ssStarted ? ssStarted : ssStarting);
    } else if (mode_ == "fail") {
      SetState(ssError);
    } else if (mode_ == "throw") {
      throw Exception("TTestService.Startup: broken " + Name());
    } else if (mode_ == "never") {
      SetState(ssStarting);
    } else if (mode_ == "async") {
      SetState(ssStarting);
      wait = true;
    }
  }
  void ShutDown(bool&) override {
    Log().Add("ShutDown " + Name());
    if (mode_ == "shutthrow") throw Exception("TTestService.ShutDown: broken " + Name());
    SetState(ssStopped);
  }
  void Kill() override { SetState(ssStopped); }
  void GetProperty(const std::string& name, std::string& value, bool& handled) override {
    if (name == "Mode") {
      value = mode_;
      handled = true;
    }
  }

 private:
  std::string mode_;
};

struct RecordingSink : IDebugSink {
  void AppendLine(std::string_view line) override { lines.emplace_back(line); }
  void Clear() override { lines.clear(); }
  bool Has(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  std::vector<std::string> lines;
};

// Object text of a registry with one service profile per (name, mode) and a
// device profile "Test" listing them in that order.
inline std::string RegistryText(const std::vector<std::pair<std::string, std::string>>& services,
                                const std::string& devVars = "", const std::string& deviceType = "Online") {
  std::string list, profiles;
  for (const auto& [name, mode] : services) {
    list += "[D /Name '" + name + "' /Profile 'ServiceProfiles\\" + name + "' ] ";
    profiles += "/" + name + " [D /Name 'TestService' /Mode '" + mode + "' ] ";
  }
  return "[D /Devices [D /Profiles [D /Test [D /DeviceType '" + deviceType + "' /DevVars [D " + devVars +
         " ] /Services [A " + list + "] ] ] ] /ServiceProfiles [D " + profiles + "] ]";
}

// A registry whose offline device profile "Test" has only a "UnitService".
inline const char* const kUnitServiceRegistry =
    "[D /Devices [D /Profiles [D /Test [D /DeviceType 'Offline' /DevVars [D ] /Services [A "
    "[D /Name 'UnitService' /Profile 'ServiceProfiles\\Unit' ] ] ] ] ] "
    "/ServiceProfiles [D /Unit [D /Name 'UnitService' ] ] ]";

class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().calls.clear();
    SetProgramDebugManager(&debug);
    debug.SetOutputMemo(&sink);
  }
  void TearDown() override {
    manager.reset();
    registry.reset();
    SetProgramDebugManager(nullptr);
  }

  // A registry from text and a manager that knows "TestService".
  TDeviceManager& Make(const std::string& text) {
    manager.reset();
    registry = std::make_unique<TProgramRegistry>(storage);
    TSLRef<TSLObject> parsed(TSLObjectText().TextToObject(text));
    auto* tree = dynamic_cast<TSLDictionary*>(parsed.get());
    for (int i = 0; i < tree->GetCount(); ++i) registry->Root()->SetObjWithName(tree->GetNameAtIndex(i), tree->GetObjAtIndex(i));
    slruntime::RefObjManager().DrainPool();
    manager = std::make_unique<TDeviceManager>(*registry, scheduler);
    manager->RegisterDeviceService<TTestService>("TestService");
    return *manager;
  }

  // Steps the scheduler until no task is ready (at most maxSteps).
  int Pump(int maxSteps = 1000) { return devtest::Pump(scheduler, maxSteps); }

  // Creates device "Box1" from profile "Test", its services, and starts it.
  TDevice& StartDevice(std::function<void(IDevice&)> done = nullptr) {
    TDevice& device = manager->CreateDevice("Box1", "Test");
    device.CreateServices();
    device.StartupServices(std::move(done));
    Pump();
    return device;
  }

  static std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& call : Log().calls)
      if (call.rfind(prefix, 0) == 0) out.push_back(call.substr(prefix.size()));
    return out;
  }

  TMxScheduler scheduler;
  TDebugManager debug;
  RecordingSink sink;
  TStorageManager storage{"/tmp/"};
  std::unique_ptr<TProgramRegistry> registry;
  std::unique_ptr<TDeviceManager> manager;
};

}  // namespace devtest
