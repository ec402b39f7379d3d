#pragma once
// An offline device "Box1" with the services named, the profile service
// among them, on a scheduler the test steps; the scheduler is the main one,
// which the service's provider runs on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/ProfileManager.h"
#include "curves/ProfileService.h"
#include "runtime/MxRuntime.h"
#include "tests/devices/modules/ModuleTestKit.h"

class ProfileFixture : public modtest::ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    mxruntime::SetMainScheduler(&scheduler);
  }
  void TearDown() override {
    ModuleFixture::TearDown();
    mxruntime::SetMainScheduler(nullptr);
  }
  void RegisterMoreServices(TDeviceManager& devices) override {
    const TProfileManager* manager = &profiles;
    devices.RegisterDeviceService(TProfileService::kServiceName, [manager](TDevice& device, TSLDictionary* config) {
      return std::unique_ptr<TDeviceService>(std::make_unique<TProfileService>(device, config, manager));
    });
  }
  TDevice& StartBox(const std::vector<std::string>& services = {"ModuleService", "DriveService", "ProfileService"}) {
    return MakeDeviceWith("Offline", services);
  }
  TProfileService& Profiles() {
    return dynamic_cast<TProfileService&>(manager->GetDevice("Box1").GetService(TProfileService::kServiceName));
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < Profiles().ProfileCount(); ++i) names.push_back(Profiles().Profile(i).Name());
    return names;
  }

  TProfileManager profiles;
};
