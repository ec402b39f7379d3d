/*
 * Holds the drive's tunable settings and parses them from KEY=VALUE text. Set picks a branch by
 * key, checks the value with small helpers and text parsers, and assigns a field only when the
 * value is accepted. A rejected value leaves the options as they were.
 */
#include "DriveOptions.h"

namespace drivesim {

namespace {

// Only the exact strings 0 and 1 count as flags; anything else leaves target untouched.
std::string Flag(const std::string& value, bool& target) {
  if (value == "0" || value == "1") {
    target = value == "1";
    return {};
  }
  return "expects 0 or 1";
}

// The value is checked against max before narrowing, and every max used below fits in 32 bits.
std::string Count(const std::string& value, uint64_t max, uint32_t& target) {
  auto v = ParseNumberUpTo(value, max);
  if (!v) return "expects a number up to " + std::to_string(max);
  target = static_cast<uint32_t>(*v);
  return {};
}

}  // namespace

DriveOptions::DriveOptions() {
  // Every command byte starts with no pending answer; the lines below give selected command bytes
  // a default pending time in milliseconds.
  pendingMs.fill(0);
  pendingMs[0x12] = 5;
  pendingMs[0x32] = 20;
  pendingMs[0x23] = 300;
  pendingMs[0x33] = 50;
  pendingMs[0x20] = 200;
  pendingMs[0x89] = 10;
  // Only used with pending_blocks=1.
  pendingMs[0x30] = 5;
  pendingMs[0x31] = 5;
}

std::string DriveOptions::Set(const std::string& key, const std::string& value) {
  std::string error;
  if (key == "unknown") {
    if (value == "error" || value == "silent") {
      unknownSilent = value == "silent";
    } else {
      error = "expects error or silent";
    }
  } else if (key == "flash") {
    if (value == "and") {
      flash = FlashMode::And;
    } else if (value == "strict") {
      flash = FlashMode::Strict;
    } else if (value == "overwrite") {
      flash = FlashMode::Overwrite;
    } else {
      error = "expects and, strict or overwrite";
    }
  } else if (key == "strict_start") {
    error = Flag(value, strictStart);
  } else if (key == "latency_ms") {
    error = Count(value, 600000, latencyMs);
  } else if (key == "reset_silence_ms") {
    error = Count(value, 600000, resetSilenceMs);
  } else if (key == "refuse_while_running") {
    error = Flag(value, refuseWhileRunning);
  } else if (key == "instances") {
    error = Count(value, 255, instances);
  } else if (key.rfind("pending.", 0) == 0) {
    // The text after the eight-character prefix must parse to exactly one byte, so pending.23=300
    // sets command byte 0x23 to 300 ms.
    auto command = ParseHexBytes(key.substr(8));
    auto ms = ParseNumberUpTo(value, 600000);
    if (!command || command->size() != 1) {
      error = "pending.XX needs a command byte as two hex digits";
    } else if (!ms) {
      error = "expects milliseconds";
    } else {
      pendingMs[(*command)[0]] = static_cast<int32_t>(*ms);
    }
  } else if (key == "pending_blocks") {
    error = Flag(value, pendingBlocks);
  } else if (key == "baud_check") {
    if (value == "log" || value == "drop") {
      baudCheckDrop = value == "drop";
    } else {
      error = "expects log or drop";
    }
  } else if (key == "time_scale") {
    auto v = ParseReal(value);
    // Zero, negative values and factors above one million are rejected.
    if (!v || *v <= 0 || *v > 1e6) {
      error = "expects a positive factor";
    } else {
      timeScale = *v;
    }
  } else if (key == "noise") {
    auto v = ParseReal(value);
    if (!v || *v < 0) {
      error = "expects an amplitude >= 0";
    } else {
      noise = *v;
    }
  } else if (key == "status_extra") {
    error = Count(value, 0xFFFFFFFF, statusExtra);
  } else if (key == "info_area") {
    // Splits at the first dash, so 100-200 gives first 100 and last 200; a value with no dash, or
    // with last below first, is rejected.
    const auto dash = value.find('-');
    auto first = dash == std::string::npos ? std::nullopt : ParseNumber(value.substr(0, dash));
    auto last = dash == std::string::npos ? std::nullopt : ParseNumber(value.substr(dash + 1));
    if (!first || !last || *last < *first) {
      error = "expects START-END";
    } else {
      infoAreaFirst = *first;
      infoAreaLast = *last;
    }
  } else if (key == "tp1_chunkmax") {
    error = Count(value, 0xFFFF, tp1ChunkMax);
  } else if (key == "login_answer") {
    if (value == "none") {
      hasLoginAnswer = false;
      loginAnswer.clear();
    } else if (auto bytes = ParseHexBytes(value); bytes && !bytes->empty() && bytes->size() <= 255) {
      hasLoginAnswer = true;
      loginAnswer = *bytes;
    } else {
      error = "expects 1 to 255 bytes as hex digits, or none";
    }
  } else if (key == "state") {
    // The word none means there is no state file.
    stateFile = value == "none" ? std::string() : value;
  } else {
    // An unknown key returns without the "option KEY:" prefix that value errors get below.
    return "unknown option " + key;
  }
  if (!error.empty()) return "option " + key + ": " + error;
  return {};
}

}  // namespace drivesim
