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
#include "tests/loader/HexFileText.h"

namespace {

// 1 << 20 is 1,048,576 bytes. That is kBytes >> 16 = 16 upper-address blocks of 0x10000 bytes
// each.
constexpr uint32_t kBytes = 1 << 20;
constexpr double kGoalMs = 500;

}  // namespace

int main() {
  // The process id in the name keeps runs started at the same time from sharing a file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("dv-bench-hex-" + std::to_string(::getpid()) + ".h86");
  {
    std::ofstream out(path, std::ios::binary);
    // Each block is an upper-address record for its index, then data records from offset 0 holding
    // Pattern(0x10000, upper).
    for (uint32_t upper = 0; upper < kBytes >> 16; ++upper)
      out << loadertest::UpperAddress(static_cast<uint16_t>(upper))
          << loadertest::DataRecords(0, loadertest::Pattern(0x10000, upper));
    // The inner block closes the stream, so the file is complete before its size is taken.
    out << loadertest::EndRecord();
  }
  const auto size = std::filesystem::file_size(path);
  std::vector<double> runs;
  uint64_t checksum = 0;
  bool whole = true;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    // Each run opens the file anew, so the opening is timed too.
    std::ifstream in(path, std::ios::binary);
    TIntelHexReader reader(in);
    uint64_t bytes = 0;
    TIntelHexReader::TResult result;
    // Reading goes on through hrData and hrContinue; any other result ends it and is kept for the
    // check below.
    while ((result = reader.Next()) == TIntelHexReader::hrData || result == TIntelHexReader::hrContinue)
      if (result == TIntelHexReader::hrData) {
        bytes += reader.Data.size();
        // The last byte of each record is summed and printed, so the data read feeds the output.
        checksum += reader.Data.back();
      }
    runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // Any run that ends other than at hrEndOfFile, or with other than kBytes data bytes, fails the
    // whole benchmark.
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
