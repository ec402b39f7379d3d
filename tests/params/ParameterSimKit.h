#pragma once
// A device with talk, module, status, unit and parameter services logged in
// to the simulated drive of the shipped data (its image, its "ParTrees"),
// and a client that runs cycles at the parameter service.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "app/log/DebugManager.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceMessages.h"
#include "devices/modules/ModuleService.h"
#include "devices/modules/StatusService.h"
#include "params/ParameterManager.h"
#include "params/ParameterService.h"
#include "talk/TalkService.h"
#include "tests/devices/modules/ModuleTestKit.h"
#include "tests/e2e/TalkClientSimKit.h"
#include "units/UnitService.h"

namespace paramtest {

// One row of the generator's table of the shipped parameters.
struct Expected {
  std::string module, name, type, upid, def, displayMode, hex, dec, bin, ram;
};

// The RAM addresses (as the table writes them) where the image puts a live
// signal: the drive shows the signal there, not the parameter's default.
inline std::set<uint32_t> LiveAddresses() {
  std::set<uint32_t> addresses;
  std::ifstream in(std::string(DV_PROGRAM_DATA_DIR) + "/drivesim.img");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("live ", 0) == 0) addresses.insert(static_cast<uint32_t>(std::stoul(line.substr(5), nullptr, 0)));
  return addresses;
}

inline std::vector<Expected> ExpectedParameters() {
  std::vector<Expected> rows;
  std::ifstream in(std::string(DV_EXPECTED_DIR) + "/parameters.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    if (f.size() < 24) continue;
    rows.push_back({f[0], f[1], f[2], f[4], f[10], f[18], f[21], f[22], f[23], f[5]});
  }
  return rows;
}

class ParameterDrive : public ::testing::Test, public TalkClientOverSimulator {
 protected:
  // simulatorArgs come after the image (a benchmark paces the line with "--baud").
  explicit ParameterDrive(const std::vector<std::string>& simulatorArgs = {})
      : TalkClientOverSimulator({}, WithImage(simulatorArgs)) {}
  static std::vector<std::string> WithImage(std::vector<std::string> args) {
    args.insert(args.begin(), {"--image", std::string(DV_PROGRAM_DATA_DIR) + "/drivesim.img"});
    return args;
  }

  void SetUp() override {
    ASSERT_TRUE(sim.Ready()) << sim.Stderr();
    bool wait = false;
    connection.StopConnection(wait);  // the port is the device's from here on
    ASSERT_TRUE(PumpUntil([&] { return connection.ConnectionState() == 0; }));
    SetProgramDebugManager(&debug);
    debug.SetOutputMemo(&sink);
    devices::SetMessageSink([this](std::string_view text) { shown.emplace_back(text); });
    classes.RegisterStandardClasses();
    SetProgramParameterManager(&classes);
    storage = modtest::MakeStorage(DV_PROGRAM_DATA_DIR);
    registry = modtest::MakeRegistry(
        *storage,
        "[D /Devices [D /Profiles [D /Drive [D /DeviceType 'Online' /DevVars [D /PortName 'COM1' ] "
        "/Services [A [D /Name 'TalkService' /Profile 'ServiceProfiles\\Talk' ] "
        "[D /Name 'ModuleService' /Profile 'ServiceProfiles\\Module' ] "
        "[D /Name 'StatusService' /Profile 'ServiceProfiles\\Status' ] "
        "[D /Name 'UnitService' /Profile 'ServiceProfiles\\Unit' ] "
        "[D /Name 'ParameterService' /Profile 'ServiceProfiles\\Parameter' ] " + extraServices + " ] ] ] ] "
        "/ServiceProfiles [D /Talk [D /Name 'TalkService' ] /Module [D /Name 'ModuleService' ] "
        "/Status [D /Name 'StatusService' ] /Unit [D /Name 'UnitService' ] "
        "/Parameter [D /Name 'ParameterService' /Caption 'Parameters' /Visible #1 ] " + extraProfiles + " ] ]");
    manager = std::make_unique<TDeviceManager>(*registry, mainScheduler);
    manager->RegisterDeviceService<TBasicTalkService>("TalkService");
    manager->RegisterDeviceService<TModuleService>("ModuleService");
    manager->RegisterDeviceService<TStatusService>("StatusService");
    manager->RegisterDeviceService<TParameterService>("ParameterService");
    manager->RegisterDeviceService<TUnitService>("UnitService");
    RegisterMoreServices(*manager);
  }
  // Services a derived fixture adds after the parameter service: their
  // entries in the device's list and their profiles, and their classes.
  std::string extraServices, extraProfiles;
  virtual void RegisterMoreServices(TDeviceManager&) {}
  void TearDown() override {
    client.Disconnect();
    if (manager && manager->HasDevice("Box1") && Device().State() == dsStarted) {
      int done = 0;
      Device().ShutDownServices([&](IDevice&) { ++done; });
      EXPECT_TRUE(PumpUntil([&] { return done == 1; }, 8000));
    }
    manager.reset();
    registry.reset();
    SetProgramParameterManager(nullptr);
    devices::SetMessageSink(nullptr);
    SetProgramDebugManager(nullptr);
  }

  // Logs the device in; its state at the end of the start-up.
  uint8_t LogIn(int timeoutMs = 30000) {
    TDevice& device = manager->CreateDevice("Box1", "Drive");
    device.CreateServices();
    int done = 0;
    device.StartupServices([&](IDevice&) { ++done; });
    EXPECT_TRUE(PumpUntil([&] { return done == 1; }, timeoutMs));
    return device.State();
  }
  // Logs the device out and in again (the line is back, say); its state at
  // the end of the start-up.
  uint8_t LogInAgain(int timeoutMs = 30000) {
    int done = 0;
    Device().ShutDownServices([&](IDevice&) { ++done; });
    EXPECT_TRUE(PumpUntil([&] { return done == 1; }, 8000));
    Device().StartupServices([&](IDevice&) { ++done; });
    EXPECT_TRUE(PumpUntil([&] { return done == 2; }, timeoutMs));
    return Device().State();
  }
  TDevice& Device() { return manager->GetDevice("Box1"); }
  TParameterService& Params() {
    return dynamic_cast<TParameterService&>(Device().GetService("ParameterService"));
  }
  TParameter& P(const std::string& name) {
    TParameter* p = Params().FindParameter(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
  }

  // One cycle in a turn of the test's client: work prepares and fills it
  // (and executes it), the turn ends when the service continues or
  // notifies the client. False when it never ended.
  bool Cycle(const std::function<void()>& work, int timeoutMs = 10000) {
    if (!client.IsConnected()) {
      client.OnNotify = [this](void*) { Params().ContinueCurrentClient(); };
      client.Connect(Params().Provider());
    }
    bool started = false, ended = false;
    client.OnServe = [&](TServiceClient& c) {
      if (!started) {
        started = true;
        c.Wait(kMxInfinite);
        try {
          work();
        } catch (...) {
          c.Release();
          ended = true;
          throw;
        }
        return;
      }
      ended = true;
      c.Release();
    };
    client.Request();
    const bool ok = PumpUntil([&] { return ended; }, timeoutMs);
    client.OnServe = nullptr;
    return ok;
  }
  // Starts an update of the named parameters, each invalidated first, in a
  // turn of the test's client; ended turns true when the turn is over.
  void StartUpdate(const std::vector<std::string>& names, bool& ended) {
    auto started = std::make_shared<bool>(false);
    client.OnNotify = [this](void*) { Params().ContinueCurrentClient(); };
    if (!client.IsConnected()) client.Connect(Params().Provider());
    client.OnServe = [this, names, started, &ended](TServiceClient& c) {
      if (*started) {
        ended = true;
        c.Release();
        return;
      }
      *started = true;
      c.Wait(kMxInfinite);
      Params().PrepareUpdate(&client);
      for (const auto& name : names) {
        if (!P(name).Has(paramflags::kFixed)) P(name).Invalidate(&client);
        P(name).RequestUpdate(&client);
      }
      Params().ExecuteUpdate(&client);
    };
    client.Request();
  }
  // The first count parameters with a value that may be read again.
  std::vector<std::string> Readable(size_t count) {
    std::vector<std::string> names;
    for (TParameter* p : Params().Parameters())
      if (p->UPID >= 0 && !p->Has(paramflags::kFixed) && names.size() < count) names.push_back(p->Name);
    return names;
  }
  bool Update(const std::vector<std::string>& names) {
    return Cycle([&] {
      Params().PrepareUpdate(&client);
      for (const auto& name : names) {
        if (!P(name).Has(paramflags::kFixed)) P(name).Invalidate(&client);
        P(name).RequestUpdate(&client);
      }
      Params().ExecuteUpdate(&client);
    });
  }
  bool Modify(const std::map<std::string, std::string>& values) {
    return Cycle([&] {
      Params().PrepareModify(&client);
      for (const auto& [name, text] : values) {
        P(name).SetText(text, usEnglish);
        P(name).RequestModify(&client);
      }
      Params().ExecuteModify(&client);
    });
  }
  // Requests with this command byte in the frame log, as hex.
  std::vector<std::string> Sent(const std::string& command) {
    std::vector<std::string> sent;
    for (const std::string& rx : sim.LogData("RX"))
      if (rx.rfind(command, 0) == 0) sent.push_back(rx);
    return sent;
  }

  TDebugManager debug;
  devtest::RecordingSink sink;
  std::vector<std::string> shown;
  TParameterManager classes;
  std::unique_ptr<TStorageManager> storage;
  std::unique_ptr<TProgramRegistry> registry;
  std::unique_ptr<TDeviceManager> manager;
  TServiceClient client;
};

}  // namespace paramtest
