#pragma once
// The drive's recorder (talk commands 0x84 queries, 0x85 settings, 0x86
// control; drive-initiated 0x87 events). Acquisition runs on virtual time
// (the simulator clock times time_scale): once armed, the trigger instant is
// searched sample by sample from the live generators, and when real time has
// passed the last sample the channel buffers are filled at once.
//
// The drive's rules beyond the command table: the trigger sample is always
// recorded, so a pretrigger of all n samples or more (−delay ≥ n) is refused
// with A5 at the sample count and at arming; a drive may have 0 to 8 channels
// (0: it cannot record; the channel mask is one byte); a recording's samples
// start at the ring start (scope-ringstart) whether or not all n are valid,
// wrapping at the buffer's end.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TextUtil.h"

namespace drivesim {

class Drive;

struct RecorderGeometry {
  uint32_t baseNs = 1000;
  uint32_t maxSamples = 8192;
  uint32_t channels = 4;
  uint32_t triggers = 2;
  uint64_t bufferUnit = 0x100000;
  uint64_t strideUnit = 0x10000;
};

// One key of the image's `recorder` line or of scope-info (base_ns or base,
// max, channels, triggers, buffer, stride); returns an error text.
std::string SetRecorderKey(RecorderGeometry& geometry, const std::string& key, const std::string& value);

// scope-next: results of the next recording forced by a test.
struct RecorderOverrides {
  std::optional<uint16_t> status, ringStart, valid;
  std::optional<int16_t> trigPos;
  bool fill = true;
  bool events = true;
  bool never = false;
};

class Recorder {
 public:
  static constexpr uint16_t kComplete = 0x0001, kAborted = 0x0002, kArmed = 0x0004, kSampling = 0x0008;
  static constexpr uint8_t kSizeTooLarge = 0xA4, kPretriggerTooLarge = 0xA5;

  explicit Recorder(Drive& drive);

  // Returns an error text (buffers not mapped) and keeps the old geometry.
  std::string Configure(const RecorderGeometry& geometry);
  const RecorderGeometry& Geometry() const { return geometry_; }

  // 0x84, 0x85, 0x86: the full answer, refusal included.
  Bytes Query(const Bytes& request);
  Bytes Setting(const Bytes& request);
  Bytes Control(const Bytes& request);

  // Advances the acquisition to the clock's now: finds the trigger, fills the
  // buffers when the last sample is due. Called every 10 ms while Active().
  void Poll();
  bool Active() const { return armed_; }
  // Reset of the drive: disarmed, configuration and status cleared.
  void Clear();

  // Control socket.
  void SetRingStart(uint16_t start) { ringStartSetting_ = start; }
  void SetBasePeriod(uint32_t ns);
  void TriggerNow();
  RecorderOverrides& Next() { return next_; }
  uint16_t StatusWord() const { return status_; }

  // 0x87 frames; set by the simulator.
  std::function<void(const Bytes&)> sendEvent;
  // Asks the simulator to call Poll() regularly from now on.
  std::function<void()> onArmed;

 private:
  struct Channel {
    bool on = false;
    uint32_t size = 2;
    uint64_t unit = 0;
  };
  struct Trigger {
    bool on = false;
    uint8_t events = 0;
    bool bit = false;
    uint32_t size = 2;
    uint64_t unit = 0;
    int64_t level = 0;  // the bit number for a bit trigger
  };

  void ResetConfiguration();
  uint64_t ChannelBufferByte(uint32_t channel) const;
  bool FitsBuffers(uint32_t samples) const;
  bool HoldsPretrigger(uint32_t samples) const;
  double PeriodMs() const;  // virtual ms per sample
  double VirtualNow() const;
  int64_t SampleAt(uint64_t unit, uint32_t size, double virtualMs);
  bool TriggerHolds(const Trigger& t, int64_t before, int64_t now) const;
  void SampleTriggers(double virtualMs, std::vector<int64_t>& out);
  bool ExpressionHolds(double atMs);
  void Triggered(double virtualMs);
  void Finish();
  void Send(const Bytes& body);

  Drive& drive_;
  RecorderGeometry geometry_;
  uint8_t mode_ = 5;
  uint16_t divider_ = 1;
  int16_t delay_ = 0;
  uint32_t samples_ = 0;  // 0 = unset
  std::vector<Channel> channels_;
  std::vector<Trigger> triggers_;

  uint16_t status_ = 0;
  uint16_t ringStart_ = 0, valid_ = 0;
  int16_t trigPos_ = 0;
  uint16_t ringStartSetting_ = 0;
  RecorderOverrides next_;
  RecorderOverrides current_;  // the overrides of the recording under way

  bool armed_ = false;
  bool triggered_ = false;
  double armMs_ = 0;      // virtual
  double armRealMs_ = 0;
  bool startedEventOwed_ = false;
  double triggerMs_ = 0;  // virtual
  uint64_t nextInstant_ = 1;
  std::vector<int64_t> previousValues_, currentValues_;  // trigger values at the last two instants
};

}  // namespace drivesim
