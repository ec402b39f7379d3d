// Reading an Intel HEX file of 1 MiB of data (16-byte records under upper
// address records, CR LF line ends: about 2.9 MB of text) from a real file
// with the loader demo's reader, record by record as the demo does.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Stats.h"
#include "loader/IntelHexReader.h"

namespace {

constexpr uint32_t kBytes = 1 << 20;
constexpr double kGoalMs = 500;

std::string Line(uint8_t count, uint16_t address, uint8_t type, const uint8_t* data) {
  static const char* digits = "0123456789ABCDEF";
  std::string line = ":";
  uint32_t sum = count + (address >> 8) + (address & 0xFF) + type;
  auto byte = [&](uint32_t b) {
    line += digits[(b >> 4) & 15];
    line += digits[b & 15];
  };
  byte(count);
  byte(address >> 8);
  byte(address & 0xFF);
  byte(type);
  for (uint8_t i = 0; i < count; ++i) {
    byte(data[i]);
    sum += data[i];
  }
  byte((0x100 - (sum & 0xFF)) & 0xFF);
  return line + "\r\n";
}

}  // namespace

int main() {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("dv-bench-hex-" + std::to_string(::getpid()) + ".h86");
  {
    std::ofstream out(path, std::ios::binary);
    uint8_t data[16];
    for (uint32_t at = 0; at < kBytes; at += 16) {
      if (at % 0x10000 == 0) {
        const uint8_t upper[2] = {0, static_cast<uint8_t>(at >> 16)};
        out << Line(2, 0, 4, upper);
      }
      for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(at * 7 + i);
      out << Line(16, static_cast<uint16_t>(at & 0xFFFF), 0, data);
    }
    out << Line(0, 0, 1, nullptr);
  }
  const auto size = std::filesystem::file_size(path);
  std::vector<double> runs;
  uint64_t checksum = 0;
  bool whole = true;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(path, std::ios::binary);
    TIntelHexReader reader(in);
    uint64_t bytes = 0;
    TIntelHexReader::TResult result;
    while ((result = reader.Next()) == TIntelHexReader::hrData || result == TIntelHexReader::hrContinue)
      if (result == TIntelHexReader::hrData) {
        bytes += reader.Data.size();
        checksum += reader.Data.back();
      }
    runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    whole = whole && result == TIntelHexReader::hrEndOfFile && bytes == kBytes;
  }
  std::filesystem::remove(path);
  const bench::Summary s = bench::Summarize(runs);
  const bool met = whole && s.max < kGoalMs;
  std::printf("loader: Intel HEX file of %u data bytes (%llu bytes of text), read record by record%s\n", kBytes,
              static_cast<unsigned long long>(size), whole ? "" : " (NOT read whole: the figures are off)");
  std::printf("  5 runs: median %.1f ms  max %.1f ms  (goal < %.0f ms)  %s   [check %llu]\n", s.median, s.max, kGoalMs,
              bench::Verdict(met), static_cast<unsigned long long>(checksum));
  return met ? 0 : 1;
}
