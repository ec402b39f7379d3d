#pragma once
// The parameter fixture's device with a loader service, logged in to the
// simulated drive, with helpers that write Intel HEX files and look into the
// simulated drive's memory.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "loader/LoaderDemo.h"
#include "loader/LoaderService.h"
#include "tests/loader/HexFileText.h"
#include "tests/params/ParameterSimKit.h"

namespace loadertest {

class LoaderDrive : public paramtest::ParameterDrive {
 protected:
  explicit LoaderDrive(const std::vector<std::string>& simulatorArgs = {}) : ParameterDrive(simulatorArgs) {
    extraServices = "[D /Name 'LoaderService' /Profile 'ServiceProfiles\\Loader' ]";
    extraProfiles = "/Loader [D /Name 'LoaderService' /Caption 'Loader' /Visible #0 ]";
  }
  void RegisterMoreServices(TDeviceManager& devices) override {
    devices.RegisterDeviceService<TLoaderService>(TLoaderService::kServiceName);
  }
  void SetUp() override {
    ParameterDrive::SetUp();
    ASSERT_EQ(LogIn(), 2);
    demo.Connect(*manager, "Box1");
  }
  void TearDown() override {
    demo.Disconnect();
    ParameterDrive::TearDown();
  }

  TLoaderService& Loader() {
    return dynamic_cast<TLoaderService&>(Device().GetService(TLoaderService::kServiceName));
  }
  const std::vector<std::string>& Log() { return Loader().Dialog()->Log; }

  std::string WriteFile(const std::string& name, const std::string& content) {
    const std::string path = sim.Dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Loads the file with the demo; true when the load ended within the time.
  bool Load(const std::string& path, const std::function<void()>& whileLoading = {}, int timeoutMs = 20000) {
    if (!demo.Load(path)) return false;
    return PumpUntil(
        [&] {
          if (whileLoading) whileLoading();
          return demo.Outcome() != TLoaderDemo::loNone && Loader().WorkState() == TLoaderService::wsIdle;
        },
        timeoutMs);
  }
  // The drive's memory as upper-case hex digits, as the control socket shows it.
  std::string Peek(uint32_t address, uint32_t count) {
    std::string reply = sim.Control("peek " + std::to_string(address) + " " + std::to_string(count));
    EXPECT_EQ(reply.rfind("OK ", 0), 0u) << reply;
    std::string hex;
    for (char c : reply.substr(3))
      if (c != ' ') hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
  }
  static std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string hex;
    char text[4];
    for (uint8_t b : bytes) {
      std::snprintf(text, sizeof text, "%02X", b);
      hex += text;
    }
    return hex;
  }
  // The flash block writes the drive received: (address, byte count).
  std::vector<std::pair<uint32_t, uint32_t>> FlashWrites() {
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const std::string& rx : Sent("32")) {
      std::vector<uint32_t> b;
      for (size_t at = 0; at + 1 < rx.size(); at += 3) b.push_back(std::stoul(rx.substr(at, 2), nullptr, 16));
      if (b.size() < 4) continue;
      writes.emplace_back(b[1] | (b[2] << 8) | (b[3] << 16), static_cast<uint32_t>(b.size() - 4));
    }
    return writes;
  }

  TLoaderDemo demo;
};

}  // namespace loadertest
