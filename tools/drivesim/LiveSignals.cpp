/*
 * Computes live signal values from the clock instead of storing them. Define registers a signal by
 * its first byte. Generate turns the chosen generator into a number, adds noise to sine and
 * triangle signals, and encodes the result to the signal's type. Overlay patches the bytes of a
 * memory read with every signal still live. TakeOver writes a signal's current bytes into memory
 * and marks it overridden, and it stays frozen until ClearOverrides.
 */
#include "LiveSignals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ByteOrder.h"
#include "DriveMemory.h"

namespace drivesim {

std::optional<LiveType> ParseLiveType(std::string_view text) {
  if (text == "u16") return LiveType::U16;
  if (text == "s16") return LiveType::S16;
  if (text == "u32") return LiveType::U32;
  if (text == "s32") return LiveType::S32;
  if (text == "u48") return LiveType::U48;
  if (text == "s48") return LiveType::S48;
  if (text == "f32d") return LiveType::F32d;
  return std::nullopt;
}

std::optional<LiveGenerator> ParseLiveGenerator(std::string_view text) {
  if (text == "tick") return LiveGenerator::Tick;
  if (text == "sine") return LiveGenerator::Sine;
  if (text == "triangle") return LiveGenerator::Triangle;
  if (text == "ramp") return LiveGenerator::Ramp;
  if (text == "const") return LiveGenerator::Const;
  if (text == "bits") return LiveGenerator::Bits;
  return std::nullopt;
}

size_t LiveTypeBytes(LiveType type) {
  switch (type) {
    case LiveType::U16:
    case LiveType::S16:
      return 2;
    case LiveType::U32:
    case LiveType::S32:
    case LiveType::F32d:
      return 4;
    case LiveType::U48:
    case LiveType::S48:
      return 6;
  }
  // Reached only by an enum value outside the listed cases.
  return 2;
}

uint32_t EncodeDriveFloat(double value) {
  // Zero, NaN and infinity all encode as the all-zero word. DecodeDriveFloat returns 0 for any
  // word whose mantissa top bit is clear.
  if (value == 0 || !std::isfinite(value)) return 0;
  const uint32_t sign = value < 0 ? 0x80 : 0x00;
  double magnitude = std::fabs(value);
  // Picks the exponent so that magnitude / 2^exponent lies in [1, 2). The fraction left over is
  // below 1.
  int exponent = static_cast<int>(std::floor(std::log2(magnitude)));
  exponent = std::clamp(exponent, -128, 127);
  double fraction = magnitude / std::ldexp(1.0, exponent) - 1.0;
  uint32_t mantissa = 0x8000;
  // Builds the fraction bit by bit, highest weight first, into 15 bits, dropping the rest. For
  // example, 3.0 gives exponent 1 and fraction 0.5, which sets bit 14. The mantissa is then 0xC000
  // and the word 0x0001C000.
  for (int k = 14; k >= 0; --k) {
    const double weight = std::ldexp(1.0, k - 15);
    if (fraction >= weight) {
      fraction -= weight;
      mantissa |= 1u << k;
    }
  }
  // Casting the exponent through uint8_t stores it as a two's-complement byte. The sign takes 0x80
  // in the top byte.
  return mantissa | (static_cast<uint32_t>(static_cast<uint8_t>(exponent)) << 16) | (sign << 24);
}

double DecodeDriveFloat(uint32_t word) {
  const uint32_t mantissa = word & 0xFFFF;
  if (!(mantissa & 0x8000)) return 0.0;
  const int exponent = static_cast<int8_t>((word >> 16) & 0xFF);
  // Reverses the encoding. For example, 0x0001C000 gives (1 + 0x4000/32768) * 2^1 = 3.
  const double magnitude = std::ldexp(1.0 + (mantissa & 0x7FFF) / 32768.0, exponent);
  return (word >> 24) & 0x80 ? -magnitude : magnitude;
}

void LiveSignals::Define(const LiveSignalDef& def) {
  // Only an exact first-byte match replaces a signal, and the replacement is live again.
  // Overlapping signals at different addresses are all kept.
  for (size_t i = 0; i < defs_.size(); ++i) {
    if (defs_[i].firstByte == def.firstByte) {
      defs_[i] = def;
      overridden_[i] = false;
      return;
    }
  }
  defs_.push_back(def);
  overridden_.push_back(false);
}

std::vector<uint8_t> LiveSignals::Generate(const LiveSignalDef& def, const LiveTime& time) {
  const size_t width = LiveTypeBytes(def.type);
  bool analogue = false;
  double value = 0;
  switch (def.generator) {
    case LiveGenerator::Tick:
      value = std::floor(time.ms);
      break;
    case LiveGenerator::Sine:
      value = def.offset + def.amplitude * std::sin(2 * std::numbers::pi * time.ms / def.periodMs);
      analogue = true;
      break;
    case LiveGenerator::Triangle: {
      // Starts at 0, rises to +amp at a quarter period, falls to -amp at three quarters.
      const double phase = time.ms / def.periodMs - std::floor(time.ms / def.periodMs);
      const double unit = phase < 0.25 ? 4 * phase : phase < 0.75 ? 2 - 4 * phase : 4 * phase - 4;
      value = def.offset + def.amplitude * unit;
      analogue = true;
      break;
    }
    case LiveGenerator::Ramp:
      // When whileRunning is set, the ramp advances only with running time.
      value = std::floor(def.perMs * (def.whileRunning ? time.runningMs : time.ms));
      break;
    case LiveGenerator::Const:
      value = def.value;
      break;
    case LiveGenerator::Bits: {
      uint64_t bits = 0;
      for (size_t b = 0; b < def.bitPeriodsMs.size(); ++b) {
        const double period = def.bitPeriodsMs[b];
        // Bit b is set during the first half of each of its periods. With a period of 100, t=30
        // gives floor(0.6)=0, so the bit is set. t=70 gives 1, so it is clear.
        if (period > 0 && static_cast<uint64_t>(std::floor(2 * time.ms / period)) % 2 == 0)
          bits |= uint64_t{1} << b;
      }
      value = static_cast<double>(bits);
      break;
    }
  }
  if (analogue && noise_ > 0) {
    // The float signal stands for a value divided by 1000 (sine / 1000), so its noise is too.
    const double amplitude = def.type == LiveType::F32d ? noise_ / 1000 : noise_;
    // Noise comes from the shared random_ engine. The values depend on the Seed and on how many
    // draws came before.
    value += std::uniform_real_distribution<double>(-amplitude, amplitude)(random_);
  }

  std::vector<uint8_t> out;
  if (def.type == LiveType::F32d) {
    PutLe(out, EncodeDriveFloat(value), 4);
    return out;
  }
  const bool isSigned = def.type == LiveType::S16 || def.type == LiveType::S32 || def.type == LiveType::S48;
  const int bits = static_cast<int>(width * 8);
  int64_t raw;
  if (analogue || def.generator == LiveGenerator::Const) {
    // Values that stand for a quantity saturate; counters (tick, ramp, bits) wrap.
    const double lo = isSigned ? -std::ldexp(1.0, bits - 1) : 0.0;
    const double hi = isSigned ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
    // Saturates, so an s16 sine that reaches 40000 is sent as 32767.
    raw = static_cast<int64_t>(std::llround(std::clamp(value, lo, hi)));
  } else {
    const double modulus = std::ldexp(1.0, bits);
    // Wraps, so a u16 tick at 70000 ms becomes 70000 mod 65536 = 4464.
    double wrapped = std::fmod(value, modulus);
    if (wrapped < 0) wrapped += modulus;
    raw = static_cast<int64_t>(wrapped);
  }
  PutLe(out, static_cast<uint64_t>(raw), width);
  return out;
}

void LiveSignals::Overlay(uint64_t firstByte, std::span<uint8_t> out, const LiveTime& time) {
  const uint64_t end = firstByte + out.size();
  for (size_t i = 0; i < defs_.size(); ++i) {
    const LiveSignalDef& s = defs_[i];
    const uint64_t sEnd = s.firstByte + LiveTypeBytes(s.type);
    // Skips signals that are frozen or that lie wholly outside the bytes being read.
    if (overridden_[i] || s.firstByte >= end || sEnd <= firstByte) continue;
    const auto bytes = Generate(s, time);
    // Copies only the overlapping bytes, so a read that covers half a signal gets that half of its
    // current value.
    for (uint64_t b = std::max(firstByte, s.firstByte); b < std::min(end, sEnd); ++b) {
      out[b - firstByte] = bytes[b - s.firstByte];
    }
  }
}

void LiveSignals::TakeOver(uint64_t firstByte, uint64_t count, DriveMemory& memory, const LiveTime& time) {
  const uint64_t end = firstByte + count;
  for (size_t i = 0; i < defs_.size(); ++i) {
    const LiveSignalDef& s = defs_[i];
    const uint64_t sEnd = s.firstByte + LiveTypeBytes(s.type);
    if (overridden_[i] || s.firstByte >= end || sEnd <= firstByte) continue;
    // The value is written only when the whole signal is mapped, but the signal is marked
    // overridden either way.
    if (memory.IsMapped(s.firstByte, sEnd - s.firstByte)) memory.Write(s.firstByte, Generate(s, time));
    overridden_[i] = true;
  }
}

void LiveSignals::ClearOverrides() { std::fill(overridden_.begin(), overridden_.end(), false); }

}  // namespace drivesim
