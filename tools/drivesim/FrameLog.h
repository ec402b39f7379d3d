#pragma once
// The frame log: one line per event, "<ms since start, 3 decimals> TAG [data]",
// written line by line so a test can read it while the simulator runs.
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace drivesim {

class FrameLog {
 public:
  FrameLog() = default;
  ~FrameLog();
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  // Returns an error text when the file cannot be created.
  std::string Open(const std::string& path, std::function<double()> clockMs, const std::string& header);
  bool IsOpen() const { return file_ != nullptr; }

  void Line(std::string_view tag, std::string_view data = {});
  void LineBytes(std::string_view tag, std::span<const uint8_t> bytes);

 private:
  std::FILE* file_ = nullptr;
  std::function<double()> clockMs_;
};

}  // namespace drivesim
