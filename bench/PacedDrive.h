#pragma once
// A test kit's simulated drive run by a benchmark, its line paced at a baud
// rate: Start sets the kit up and logs the device in.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/ports/DevicePorts.h"
#include "devices/DeviceService.h"

template <class Kit>
class TPacedDrive : public Kit {
 public:
  explicit TPacedDrive(int baud) : Kit({"--baud", std::to_string(baud)}) {}
  void TestBody() override {}

  // The kit's device logged in and the service of that name started; false
  // (the reason printed) when they were not.
  bool Start(const char* service) {
    this->SetUp();
    if (!this->sim.Ready() || this->manager == nullptr) {
      std::printf("the simulator or the kit did not start: %s\n", this->sim.Stderr().c_str());
      return false;
    }
    const uint8_t state = this->LogIn(60000);
    if (state != dsStarted || !this->Settle() || this->Device().GetService(service).State() != ssStarted) {
      std::printf("the device did not start (state %d)%s%s\n", state, this->shown.empty() ? "" : ": ",
                  this->shown.empty() ? "" : this->shown.front().c_str());
      return false;
    }
    return true;
  }
  void End() { this->TearDown(); }
};
