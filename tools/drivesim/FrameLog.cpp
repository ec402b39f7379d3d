/*
 * Writes timestamped text lines to a file opened by Open. Until then every Line call does nothing,
 * and the clock function gives each line its time in milliseconds.
 */
#include "FrameLog.h"

#include <cerrno>
#include <cstring>

#include "TextUtil.h"

namespace drivesim {

FrameLog::~FrameLog() {
  if (file_) std::fclose(file_);
}

std::string FrameLog::Open(const std::string& path, std::function<double()> clockMs, const std::string& header) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return "cannot create log " + path + ": " + std::strerror(errno);
  // Line buffering flushes at each newline, so each line reaches the file as soon as it ends.
  std::setvbuf(file_, nullptr, _IOLBF, 0);
  clockMs_ = std::move(clockMs);
  std::fprintf(file_, "%s\n", header.c_str());
  return {};
}

void FrameLog::Line(std::string_view tag, std::string_view data) {
  if (!file_) return;
  const double ms = clockMs_();
  if (data.empty()) {
    std::fprintf(file_, "%.3f %.*s\n", ms, static_cast<int>(tag.size()), tag.data());
  } else {
    std::fprintf(file_, "%.3f %.*s %.*s\n", ms, static_cast<int>(tag.size()), tag.data(),
                 static_cast<int>(data.size()), data.data());
  }
}

void FrameLog::LineBytes(std::string_view tag, std::span<const uint8_t> bytes) { Line(tag, HexWithBlanks(bytes)); }

}  // namespace drivesim
