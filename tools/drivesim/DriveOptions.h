#pragma once
// The drive's tunable behaviour: the image file's `option KEY=VALUE` lines,
// changeable at run time through the control socket with the same syntax.
#include <array>
#include <cstdint>
#include <string>

#include "TextUtil.h"

namespace drivesim {

enum class FlashMode { And, Strict, Overwrite };

struct DriveOptions {
  bool unknownSilent = false;          // unknown=error|silent
  FlashMode flash = FlashMode::And;    // flash=and|strict|overwrite
  bool strictStart = false;            // strict_start=0|1
  uint32_t latencyMs = 0;              // latency_ms
  uint32_t resetSilenceMs = 0;         // reset_silence_ms
  bool refuseWhileRunning = true;      // refuse_while_running (parameters)
  uint32_t instances = 4;              // instances (parameters)
  std::array<int32_t, 256> pendingMs;  // pending.XX; 0 = no pending answer
  bool pendingBlocks = false;          // pending_blocks: 0x30/0x31 answer pending first
  bool baudCheckDrop = false;          // baud_check=log|drop
  double timeScale = 1.0;              // time_scale
  double noise = 0.0;                  // noise (amplitude)
  uint32_t statusExtra = 0;            // status_extra
  uint64_t infoAreaFirst = 0x04FF00;   // info_area=START-END, address units
  uint64_t infoAreaLast = 0x04FFFF;
  uint32_t tp1ChunkMax = 64;    // tp1_chunkmax
  bool hasLoginAnswer = false;  // login_answer=HEX
  Bytes loginAnswer;
  std::string stateFile;  // state=FILE

  DriveOptions();
  // Applies "KEY=VALUE"; returns an error text and changes nothing when the key
  // or value is not understood.
  std::string Set(const std::string& key, const std::string& value);
};

}  // namespace drivesim
