#pragma once
// Signals that change by themselves (tick counter, sine, position, ...). They
// are computed from the clock whenever their bytes are read, so nothing ticks
// in the background. A write to a signal's bytes freezes it into ordinary
// memory until the next reset.
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace drivesim {

class DriveMemory;

enum class LiveType { U16, S16, U32, S32, U48, S48, F32d };
enum class LiveGenerator { Tick, Sine, Triangle, Ramp, Const, Bits };

std::optional<LiveType> ParseLiveType(std::string_view text);
std::optional<LiveGenerator> ParseLiveGenerator(std::string_view text);
size_t LiveTypeBytes(LiveType type);

struct LiveSignalDef {
  uint64_t firstByte = 0;
  LiveType type = LiveType::U16;
  LiveGenerator generator = LiveGenerator::Tick;
  double amplitude = 1000;                // sine, triangle
  double periodMs = 1000;                 // sine, triangle
  double offset = 0;                      // sine, triangle
  double perMs = 1;                       // ramp
  bool whileRunning = true;               // ramp: when=running|always
  double value = 0;                       // const
  std::array<double, 16> bitPeriodsMs{};  // bits: 0 = bit always clear
};

// Where the signals stand: milliseconds since start and milliseconds spent
// running, both already scaled by time_scale.
struct LiveTime {
  double ms = 0;
  double runningMs = 0;
};

// The drive's own 32-bit float: sign byte, two's-complement exponent byte and a
// 16-bit mantissa with its top bit set (bytes: mantissa low, high, exponent, sign).
uint32_t EncodeDriveFloat(double value);
double DecodeDriveFloat(uint32_t word);

class LiveSignals {
 public:
  void Define(const LiveSignalDef& def);  // replaces a signal at the same address
  void Seed(uint32_t seed) { random_.seed(seed); }
  void SetNoise(double amplitude) { noise_ = amplitude; }

  // Replaces the bytes of `out` (memory at `firstByte`) that belong to signals
  // still driven by their generator.
  void Overlay(uint64_t firstByte, std::span<uint8_t> out, const LiveTime& time);
  // Before [firstByte, +count) is written: every signal touched keeps its
  // current value as plain memory bytes and stops following its generator.
  void TakeOver(uint64_t firstByte, uint64_t count, DriveMemory& memory, const LiveTime& time);
  void ClearOverrides();

  // The signal's raw little-endian bytes now.
  std::vector<uint8_t> Generate(const LiveSignalDef& def, const LiveTime& time);

 private:
  std::vector<LiveSignalDef> defs_;
  std::vector<bool> overridden_;
  double noise_ = 0;
  std::mt19937 random_{1};
};

}  // namespace drivesim
