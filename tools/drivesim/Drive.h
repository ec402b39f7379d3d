#pragma once
// The drive itself: its description, memory, live signals and program state,
// and the memory, flash and program operations that both serial protocols
// and the control socket use. Each Check… operation returns the drive's
// status byte (0 = allowed) without changing anything; the matching action
// assumes its check passed. Addresses here are byte addresses.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "DriveDescription.h"
#include "DriveImage.h"
#include "DriveMemory.h"
#include "DriveOptions.h"
#include "InfoBlocks.h"
#include "LiveSignals.h"
#include "MessageRing.h"
#include "ParameterTable.h"
#include "Recorder.h"

namespace drivesim {

namespace status {
constexpr uint8_t kDone = 0x00;
constexpr uint8_t kPending = 0x01;
constexpr uint8_t kUnknownCommand = 0x02;
constexpr uint8_t kBadLength = 0x03;
constexpr uint8_t kNotMapped = 0x04;
constexpr uint8_t kNotFound = 0x05;
constexpr uint8_t kWriteNotAllowed = 0x06;
constexpr uint8_t kNotNow = 0x07;
constexpr uint8_t kUnknownUpid = 0x08;
constexpr uint8_t kBadSelector = 0x09;
constexpr uint8_t kTooLong = 0x0A;
constexpr uint8_t kOutOfLimits = 0x0B;
}  // namespace status

enum class CanControlForce { Auto, Clear, Set };

class Drive {
 public:
  // Applies the image (throws ImageError naming the offending line).
  // clockMs: milliseconds since the simulator started.
  Drive(const DriveImage& image, std::function<double()> clockMs, uint32_t seed);

  const DriveDescription& Description() const { return description_; }
  DriveOptions& Options() { return options_; }
  const DriveOptions& Options() const { return options_; }
  DriveMemory& Memory() { return memory_; }
  const DriveMemory& Memory() const { return memory_; }
  LiveSignals& Live() { return live_; }
  InfoArea Information() const;
  const std::string& ImageSource() const { return imageSource_; }
  ParameterTable& Parameters() { return parameters_; }
  MessageRing& Messages() { return messages_; }
  Recorder& Scope() { return recorder_; }
  // A drive whose map has no room for them has no message ring or recorder:
  // their commands are unknown to it.
  bool HasMessageRing() const { return hasMessageRing_; }
  bool HasRecorder() const { return hasRecorder_; }

  // Milliseconds since the simulator started (real time, not scaled).
  double ClockMs() const { return clockMs_(); }

  uint64_t ByteOf(uint64_t unitAddress) const { return unitAddress * description_.UnitBytes(); }

  // Program state and the status word.
  bool IsRunning() const { return running_; }
  void SetRunning(bool running);
  void ForceCanControl(CanControlForce force) { canControlForce_ = force; }
  bool CanControl() const;
  bool IsRebooting() const;
  uint32_t StatusWord() const;

  // Memory as the commands see it: live signals overlaid.
  uint8_t CheckReadable(uint64_t byte, uint64_t count) const;
  Bytes ReadMemory(uint64_t byte, uint64_t count);
  // As the bytes were, or will be, at a virtual time (ms times time_scale):
  // what the recorder samples.
  Bytes ReadMemoryAt(uint64_t byte, uint64_t count, double virtualMs);
  uint8_t CheckWritable(uint64_t byte, uint64_t count) const;
  void WriteMemory(uint64_t byte, std::span<const uint8_t> data);
  // Control socket access: any mapped bytes, whatever their region kind.
  void Poke(uint64_t byte, std::span<const uint8_t> data);

  uint8_t CheckFlashProgram(uint64_t byte, std::span<const uint8_t> data) const;
  void ProgramFlash(uint64_t byte, std::span<const uint8_t> data);
  uint8_t CheckErase(uint64_t byte) const;
  void EraseSector(uint64_t byte);

  uint8_t CheckStart(uint64_t unitAddress) const;
  void StartProgram();
  void StopProgram();
  void Reset();

  // A record in the message ring (nothing without one).
  void RecordMessage(uint16_t id, uint16_t value, std::array<uint16_t, 4> ext = {});

  // Log lines the drive produces itself (FLASH-DIRTY).
  std::function<void(const std::string& tag, const std::string& data)> note;

 private:
  LiveTime Now() const;
  LiveTime At(double virtualMs) const;

  DriveDescription description_;
  DriveOptions options_;
  DriveMemory memory_;
  LiveSignals live_;
  std::string imageSource_;
  std::function<double()> clockMs_;
  ParameterTable parameters_{*this};
  MessageRing messages_{*this};
  Recorder recorder_{*this};
  bool hasMessageRing_ = false;
  bool hasRecorder_ = false;

  bool running_ = false;
  double runningSinceMs_ = 0;
  double runningTotalMs_ = 0;
  CanControlForce canControlForce_ = CanControlForce::Auto;
  double rebootUntilMs_ = -1;
};

}  // namespace drivesim
