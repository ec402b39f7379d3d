#pragma once
// The parameter fixture's device with a variable service after its
// parameter service, logged in to the simulated drive, and a client that
// takes turns at the variable service.
#include <functional>
#include <string>

#include "devices/ServiceClientPool.h"
#include "tests/params/ParameterSimKit.h"
#include "variables/DirItem.h"
#include "variables/IntVarItems.h"
#include "variables/VarItem.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

namespace vartest {

// A user variable of dir at the address text, in mode when given; made
// under the service's lock (in a Turn).
inline TVarItem& NewVar(TDirItem& dir, const std::string& name, const std::string& type, const std::string& address,
                        const std::string& mode = "") {
  TVarItem& var = dir.CreateVar(name, type, true);
  var.SetAddressText(address);
  if (auto* integer = dynamic_cast<TIntVarItem*>(&var); integer != nullptr && !mode.empty())
    integer->SetDisplayMode(mode);
  return var;
}

class VariableDrive : public paramtest::ParameterDrive {
 protected:
  explicit VariableDrive(const std::vector<std::string>& simulatorArgs = {}) : ParameterDrive(simulatorArgs) {
    extraServices = "[D /Name 'VariableService' /Profile 'ServiceProfiles\\Variable' ]";
    extraProfiles = "/Variable [D /Name 'VariableService' /Caption 'Variables' /Visible #1 ]";
  }
  void RegisterMoreServices(TDeviceManager& devices) override {
    variableClasses.RegisterStandardClasses();
    SetProgramVariableManager(&variableClasses);
    SetProgramServiceClientPool(&pool);
    devices.RegisterDeviceService<TVariableService>(TVariableService::kServiceName);
  }
  void TearDown() override {
    varClient.Disconnect();
    ParameterDrive::TearDown();
    SetProgramServiceClientPool(nullptr);
    SetProgramVariableManager(nullptr);
  }

  TVariableService& Vars() {
    return dynamic_cast<TVariableService&>(Device().GetService(TVariableService::kServiceName));
  }
  // Pumps until the provider has run its jobs, transfers and updates.
  bool Settle(int timeoutMs = 5000) {
    return PumpUntil(
        [&] {
          TServiceProvider& provider = Vars().Provider();
          return provider.State() == TServiceProvider::psIdle && provider.Requests().empty() &&
                 !provider.UpdatePending() && !Vars().Busy() && !Vars().Requested();
        },
        timeoutMs);
  }
  // work in a turn of the test's client under the service's lock; true
  // when the turn ended and every transfer it asked for is back.
  bool Turn(const std::function<void()>& work, int timeoutMs = 10000) {
    if (!varClient.IsConnected()) varClient.Connect(Vars().Provider());
    bool ended = false;
    varClient.OnServe = [&](TServiceClient& c) {
      try {
        TVariableLock lock(Vars());
        work();
      } catch (...) {
        c.Release();
        ended = true;
        throw;
      }
      c.Release();
      ended = true;
    };
    varClient.Request();
    const bool ok = PumpUntil([&] { return ended; }, timeoutMs) && Settle(timeoutMs);
    varClient.OnServe = nullptr;
    return ok;
  }
  TDirItem& Section(const std::string& name) {
    TDirItem* dir = Vars().FindDir(name);
    EXPECT_NE(dir, nullptr) << name;
    return *dir;
  }
  // A user section of the given name, made in a turn when missing.
  TDirItem& UserSection(const std::string& name) {
    if (Vars().FindDir(name) == nullptr) {
      EXPECT_TRUE(Turn([&] { Vars().CreateDir(name); }));
    }
    return Section(name);
  }

  TVariableManager variableClasses;
  TServiceClientPool pool;
  TServiceClient varClient;
};

}  // namespace vartest
