/*
 * Implements the recorder's commands and its acquisition on top of the drive's memory and clock.
 * Setting and Control change the configuration and the armed state, and Query reports the geometry
 * and the last recording's results. Poll, called by the simulator after onArmed, walks sample
 * instants from the arming time, reads the trigger addresses at each instant and calls Finish once
 * the last sample is due. Finish works out how many samples are valid, writes each enabled
 * channel's samples into its buffer in drive memory, applies the results forced through scope-next
 * and sends the end event.
 */
#include "Recorder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "ByteOrder.h"
#include "Drive.h"

namespace drivesim {

namespace {

// A drive checks its trigger expression this many sample instants at most per
// poll; a longer wait skips ahead instead of stalling the event loop.
constexpr uint64_t kInstantsPerPoll = 1'000'000;
// A recording never completes sooner than this after arming (real ms).
constexpr double kMinRecordingMs = 5.0;

// Second byte of the 0x87 event frames built by Poll, Finish and SetBasePeriod.
constexpr uint8_t kEventStarted = 0x00, kEventEnd = 0x02, kEventPeriod = 0x03;

// Trigger events (the byte without its bit 7).
constexpr uint8_t kRising = 0x10, kFalling = 0x01, kGreater = 0x08, kLess = 0x02, kEqual = 0x04, kTrue = 0x40,
                  kFalse = 0x20;

Bytes Answer(uint8_t command, uint8_t statusByte) { return {command, statusByte}; }

// Treats the low bytes*8 bits as two's complement. For example, bytes 2 with raw 0xFFFE gives
// 0x7FFE − 0x8000 = −2, and raw 0x0005 gives 0x8005 − 0x8000 = 5.
int64_t SignExtend(uint64_t raw, uint32_t bytes) {
  const unsigned bits = bytes * 8;
  const uint64_t sign = uint64_t{1} << (bits - 1);
  return static_cast<int64_t>((raw ^ sign) - sign);
}

// Sizes by their wire code (1 shl size).
std::optional<uint32_t> SizeOfCode(uint8_t code) {
  switch (code) {
    case 0x04:
      return 2;
    case 0x10:
      return 4;
    case 0x40:
      return 6;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Each key names its upper bound and setter; "base" and "base_ns" set the same field. Only the
// range is checked here, and Configure checks the rest.
std::string SetRecorderKey(RecorderGeometry& g, const std::string& key, const std::string& value) {
  struct Field {
    const char* key;
    uint64_t max;
    std::function<void(uint64_t)> set;
  };
  const Field fields[] = {
      {"base_ns", 0xFFFFFFFF, [&](uint64_t v) { g.baseNs = static_cast<uint32_t>(v); }},
      {"base", 0xFFFFFFFF, [&](uint64_t v) { g.baseNs = static_cast<uint32_t>(v); }},
      {"max", 0xFFFF, [&](uint64_t v) { g.maxSamples = static_cast<uint32_t>(v); }},
      {"channels", 255, [&](uint64_t v) { g.channels = static_cast<uint32_t>(v); }},
      {"triggers", 255, [&](uint64_t v) { g.triggers = static_cast<uint32_t>(v); }},
      {"buffer", UINT64_MAX, [&](uint64_t v) { g.bufferUnit = v; }},
      {"stride", UINT64_MAX, [&](uint64_t v) { g.strideUnit = v; }},
  };
  for (const Field& f : fields) {
    if (key != f.key) continue;
    auto v = ParseNumberUpTo(value, f.max);
    if (!v) return key + ": bad number '" + value + "'";
    f.set(*v);
    return {};
  }
  return "unknown recorder key " + key;
}

// Sizes the channel and trigger vectors to the default geometry's counts.
Recorder::Recorder(Drive& drive) : drive_(drive) { ResetConfiguration(); }

std::string Recorder::Configure(const RecorderGeometry& g) {
  if (g.baseNs == 0) return "base_ns must be positive";
  if (g.maxSamples < 2 || g.maxSamples > 0xFFFF) return "max must be 2..65535";
  // A drive without channels reports 0 (it cannot record); the channel
  // mask is one byte, so no more than 8.
  if (g.channels > 8) return "channels must be 0..8";
  if (g.triggers > 255) return "triggers must be 0..255";
  // Each channel needs a whole stride of mapped memory at buffer + c × stride. A zero stride is
  // refused only when there is at least one channel.
  for (uint32_t c = 0; c < g.channels; ++c) {
    const uint64_t unit = g.bufferUnit + c * g.strideUnit;
    if (g.strideUnit == 0 || !drive_.Memory().IsMapped(drive_.ByteOf(unit), drive_.ByteOf(g.strideUnit))) {
      return "recorder buffer of channel " + std::to_string(c) + " is not mapped";
    }
  }
  geometry_ = g;
  // Clear resizes the channel and trigger vectors to the new counts and drops any recording state.
  Clear();
  return {};
}

void Recorder::ResetConfiguration() {
  mode_ = 5;
  divider_ = 1;
  delay_ = 0;
  samples_ = 0;
  // Every channel and trigger returns to disabled; the vectors take the current geometry's counts.
  channels_.assign(geometry_.channels, Channel{});
  triggers_.assign(geometry_.triggers, Trigger{});
}

void Recorder::Clear() {
  armed_ = false;
  triggered_ = false;
  ResetConfiguration();
  status_ = 0;
  ringStart_ = valid_ = 0;
  trigPos_ = 0;
}

uint64_t Recorder::ChannelBufferByte(uint32_t c) const {
  return drive_.ByteOf(geometry_.bufferUnit + c * geometry_.strideUnit);
}

// Each enabled channel must hold size × samples bytes within one stride. For example, with a
// 1000-byte stride a 4-byte channel fits 250 samples.
bool Recorder::FitsBuffers(uint32_t samples) const {
  const uint64_t room = drive_.ByteOf(geometry_.strideUnit);
  for (const Channel& c : channels_)
    if (c.on && uint64_t{c.size} * samples > room) return false;
  return true;
}

// The trigger sample is always recorded: at most n − 1 samples before it.
bool Recorder::HoldsPretrigger(uint32_t samples) const { return -int32_t{delay_} < static_cast<int32_t>(samples); }

// For example, base 1000 ns with divider 10 gives 0.01 virtual ms per sample.
double Recorder::PeriodMs() const { return divider_ * static_cast<double>(geometry_.baseNs) / 1e6; }

double Recorder::VirtualNow() const { return drive_.ClockMs() * drive_.Options().timeScale; }

Bytes Recorder::Query(const Bytes& r) {
  if (r.size() < 2) return Answer(r[0], status::kBadLength);
  const uint8_t q = r[1];
  // The selectors return the geometry (0x21), the status word (0x20), one channel's buffer address
  // (0x60, channel in the third byte), the ring start (0x23), the trigger position (0x24) or the
  // valid count (0x25).
  const bool known = q == 0x21 || q == 0x20 || q == 0x60 || q == 0x23 || q == 0x24 || q == 0x25;
  if (!known) return Answer(r[0], status::kBadSelector);
  if (r.size() != (q == 0x60 ? 3u : 2u)) return Answer(r[0], status::kBadLength);
  Bytes out{r[0], status::kDone};
  switch (q) {
    case 0x21:
      PutLe(out, geometry_.baseNs, 4);
      PutLe(out, geometry_.maxSamples, 2);
      out.push_back(static_cast<uint8_t>(geometry_.channels));
      out.push_back(static_cast<uint8_t>(geometry_.triggers));
      break;
    case 0x20:
      PutLe(out, status_, 2);
      break;
    case 0x60:
      if (r[2] >= geometry_.channels) return Answer(r[0], status::kBadSelector);
      PutLe(out, geometry_.bufferUnit + r[2] * geometry_.strideUnit, drive_.Description().addressSize);
      break;
    case 0x23:
      PutLe(out, ringStart_, 2);
      break;
    case 0x24:
      PutLe(out, static_cast<uint16_t>(trigPos_), 2);
      break;
    default:
      PutLe(out, valid_, 2);
      break;
  }
  return out;
}

Bytes Recorder::Setting(const Bytes& r) {
  const uint8_t c = r[0];
  if (r.size() < 2) return Answer(c, status::kBadLength);
  auto need = [&](size_t length) { return r.size() == length; };
  switch (r[1]) {
    case 0x00:
      if (!need(3)) return Answer(c, status::kBadLength);
      // 0x0F resets only the configuration; 0x08 also drops the recording state and zeroes every
      // channel buffer.
      if (r[2] != 0x0F && r[2] != 0x08) return Answer(c, status::kBadSelector);
      ResetConfiguration();
      if (r[2] == 0x08) {
        armed_ = triggered_ = false;
        status_ = 0;
        ringStart_ = valid_ = 0;
        trigPos_ = 0;
        for (uint32_t ch = 0; ch < geometry_.channels; ++ch)
          drive_.Poke(ChannelBufferByte(ch), Bytes(drive_.ByteOf(geometry_.strideUnit), 0));
      }
      return Answer(c, status::kDone);
    case 0x01:
      if (!need(3)) return Answer(c, status::kBadLength);
      if (r[2] != 5 && r[2] != 0 && r[2] != 4) return Answer(c, status::kBadSelector);
      mode_ = r[2];
      return Answer(c, status::kDone);
    case 0x02: {
      if (!need(6)) return Answer(c, status::kBadLength);
      // Bytes 2–3 hold the divider, which must not be 0; bytes 4–5 hold the signed delay, where
      // negative values request pretrigger samples.
      const auto divider = static_cast<uint16_t>(GetLe(r, 2, 2));
      if (divider == 0) return Answer(c, status::kBadSelector);
      divider_ = divider;
      delay_ = static_cast<int16_t>(GetLe(r, 4, 2));
      return Answer(c, status::kDone);
    }
    case 0x03: {
      if (!need(4)) return Answer(c, status::kBadLength);
      const auto n = static_cast<uint32_t>(GetLe(r, 2, 2));
      // The count must fit every enabled channel's buffer and leave room for the pretrigger.
      if (n < 2 || n > geometry_.maxSamples || !FitsBuffers(n)) return Answer(c, kSizeTooLarge);
      if (!HoldsPretrigger(n)) return Answer(c, kPretriggerTooLarge);
      samples_ = n;
      return Answer(c, status::kDone);
    }
    case 0x40: {
      if (!need(4)) return Answer(c, status::kBadLength);
      const uint8_t mask = r[2];
      // Exactly one bit must be set, and its position is the channel. For example, mask 0x04
      // selects channel 2.
      if (mask == 0 || (mask & (mask - 1)) != 0) return Answer(c, status::kBadSelector);
      const auto index = static_cast<uint32_t>(std::countr_zero(mask));
      if (index >= geometry_.channels) return Answer(c, status::kBadSelector);
      // The change is made on a copy, so a refused size leaves the stored channel as it was.
      Channel channel = channels_[index];
      if (r[3] == 0x00) {
        channel.on = false;
      } else {
        const auto size = (r[3] & 0x80) ? SizeOfCode(r[3] & 0x7F) : std::nullopt;
        if (!size) return Answer(c, status::kBadSelector);
        channel.on = true;
        channel.size = *size;
        // Checked only once a sample count is set; setting the count later runs FitsBuffers
        // instead.
        if (samples_ && uint64_t{channel.size} * samples_ > drive_.ByteOf(geometry_.strideUnit)) {
          return Answer(c, kSizeTooLarge);
        }
      }
      channels_[index] = channel;
      return Answer(c, status::kDone);
    }
    case 0x41:
      if (!need(7)) return Answer(c, status::kBadLength);
      if (r[2] >= geometry_.channels) return Answer(c, status::kBadSelector);
      channels_[r[2]].unit = GetLe(r, 3, 3);
      return Answer(c, status::kDone);
    case 0x80: {
      if (r.size() < 4) return Answer(c, status::kBadLength);
      const uint8_t event = r[3];
      Trigger t;
      if (event & 0x80) {
        if (r.size() < 5) return Answer(c, status::kBadLength);
        const uint8_t code = r[4];
        // Code 0x01 makes a bit trigger: its level byte is a bit number 0..15 of a 2-byte value.
        // Other codes give the compared value's size, and the level is sign-extended from that
        // many bytes.
        const std::optional<uint32_t> size = code == 0x01 ? std::optional<uint32_t>(1) : SizeOfCode(code);
        if (!size) return Answer(c, status::kBadSelector);
        if (!need(8 + *size)) return Answer(c, status::kBadLength);
        t.on = true;
        t.events = event & 0x7F;
        t.bit = code == 0x01;
        t.size = t.bit ? 2 : *size;
        t.unit = GetLe(r, 5, 3);
        t.level = t.bit ? r[8] : SignExtend(GetLe(r, 8, *size), *size);
        if (t.bit && t.level > 15) return Answer(c, status::kBadSelector);
      } else if (!need(9)) {
        return Answer(c, status::kBadLength);
      } else if (std::any_of(r.begin() + 3, r.end(), [](uint8_t b) { return b != 0; })) {
        return Answer(c, status::kBadSelector);
      }
      // The trigger index is checked only after parsing, so a malformed body is reported before a
      // bad index.
      if (r[2] >= geometry_.triggers) return Answer(c, status::kBadSelector);
      triggers_[r[2]] = t;
      return Answer(c, status::kDone);
    }
    default:
      return Answer(c, status::kBadSelector);
  }
}

Bytes Recorder::Control(const Bytes& r) {
  const uint8_t c = r[0];
  if (r.size() != 2) return Answer(c, status::kBadLength);
  switch (r[1]) {
    case 0x01:
      armed_ = triggered_ = false;
      status_ = 0;
      return Answer(c, status::kDone);
    case 0x00:
      if (samples_ == 0) return Answer(c, kSizeTooLarge);
      if (!HoldsPretrigger(samples_)) return Answer(c, kPretriggerTooLarge);
      // The scope-next overrides are used up by this recording, and later ones apply to the next.
      current_ = next_;
      next_ = RecorderOverrides{};
      armed_ = true;
      triggered_ = false;
      armMs_ = VirtualNow();
      armRealMs_ = drive_.ClockMs();
      nextInstant_ = 1;
      // Instant 0's trigger values become the baseline for edge detection, so Poll starts at
      // instant 1.
      SampleTriggers(armMs_, previousValues_);
      status_ = kArmed;
      // Mode 5 fires at the arming instant without looking at the triggers.
      if (mode_ == 5 && !current_.never) Triggered(armMs_);
      if (onArmed) onArmed();
      return Answer(c, status::kDone);
    case 0x03:
      // A finished recording keeps its complete status. Otherwise armed and sampling are cleared
      // and aborted is set.
      if (armed_ || !(status_ & kComplete)) status_ = static_cast<uint16_t>((status_ & ~(kArmed | kSampling)) | kAborted);
      armed_ = triggered_ = false;
      return Answer(c, status::kDone);
    default:
      return Answer(c, status::kBadSelector);
  }
}

int64_t Recorder::SampleAt(uint64_t unit, uint32_t size, double virtualMs) {
  const uint64_t byte = drive_.ByteOf(unit);
  // Unmapped addresses read as 0, for triggers and comparisons alike.
  if (!drive_.Memory().IsMapped(byte, size)) return 0;
  return SignExtend(GetLe(drive_.ReadMemoryAt(byte, size, virtualMs), 0, size), size);
}

bool Recorder::TriggerHolds(const Trigger& t, int64_t before, int64_t now) const {
  if (t.bit) {
    // For a bit trigger the level is the bit number, so edges compare that bit between the two
    // instants.
    const bool set = (now >> t.level) & 1, wasSet = (before >> t.level) & 1;
    return ((t.events & kTrue) && set) || ((t.events & kFalse) && !set) || ((t.events & kRising) && set && !wasSet) ||
           ((t.events & kFalling) && !set && wasSet);
  }
  // Rising means crossing up to the level: with level 100, 99 then 100 holds, but 100 then 101
  // does not.
  return ((t.events & kGreater) && now > t.level) || ((t.events & kLess) && now < t.level) ||
         ((t.events & kEqual) && now == t.level) || ((t.events & kRising) && before < t.level && now >= t.level) ||
         ((t.events & kFalling) && before > t.level && now <= t.level);
}

void Recorder::SampleTriggers(double virtualMs, std::vector<int64_t>& out) {
  out.resize(triggers_.size());
  for (size_t i = 0; i < triggers_.size(); ++i)
    out[i] = triggers_[i].on ? SampleAt(triggers_[i].unit, triggers_[i].size, virtualMs) : 0;
}

// Mode 0 needs one enabled trigger to hold, mode 4 all of them; without an
// enabled trigger neither mode ever fires. Edges compare with the values of
// the instant before, kept from the previous step.
bool Recorder::ExpressionHolds(double atMs) {
  SampleTriggers(atMs, currentValues_);
  bool any = false, all = true;
  for (size_t i = 0; i < triggers_.size(); ++i) {
    if (!triggers_[i].on) continue;
    const bool holds = TriggerHolds(triggers_[i], previousValues_[i], currentValues_[i]);
    any = any || holds;
    all = all && holds;
  }
  // This instant's values become the "before" of the next call.
  previousValues_.swap(currentValues_);
  return mode_ == 0 ? any : any && all;
}

void Recorder::Triggered(double virtualMs) {
  triggered_ = true;
  triggerMs_ = virtualMs;
  // The started event is sent by the next Poll, not from inside Control's answer.
  startedEventOwed_ = true;
  status_ |= kSampling;
}

void Recorder::TriggerNow() {
  if (armed_ && !triggered_) Triggered(VirtualNow());
}

void Recorder::Poll() {
  if (!armed_) return;
  const double p = PeriodMs();
  const double now = VirtualNow();
  if (!triggered_ && !current_.never) {
    uint64_t checked = 0;
    // Instants are at armMs_ + k × period, and nextInstant_ keeps the search position between
    // polls.
    for (;; ++nextInstant_) {
      const double at = armMs_ + static_cast<double>(nextInstant_) * p;
      if (at > now) break;
      if (++checked > kInstantsPerPoll) {
        // Jumps to the last instant not after now and takes its values as the edge baseline, so no
        // edge is detected across the skipped span.
        nextInstant_ = static_cast<uint64_t>((now - armMs_) / p);
        SampleTriggers(armMs_ + static_cast<double>(nextInstant_) * p, previousValues_);
        ++nextInstant_;
        break;
      }
      if (ExpressionHolds(at)) {
        Triggered(at);
        break;
      }
    }
  }
  if (!triggered_) return;
  if (startedEventOwed_) {
    startedEventOwed_ = false;
    if (current_.events) Send({0x87, kEventStarted});
  }
  // Last sample time: with 10 samples and delay −5 it is triggerMs_ + 4 periods.
  const double last = triggerMs_ + (static_cast<double>(samples_) - 1 + delay_) * p;
  // The real-time floor keeps a recording from completing sooner than kMinRecordingMs after
  // arming, even at a large time scale.
  if (now >= last && drive_.ClockMs() >= armRealMs_ + kMinRecordingMs) Finish();
}

void Recorder::Finish() {
  const double p = PeriodMs();
  const auto n = static_cast<int64_t>(samples_);
  // Samples before the arming did not exist: the drive was not sampling yet.
  const double instant = (triggerMs_ - armMs_) / p;
  // Instant is the trigger's sample index since arming. For example, with n 10, delay −5 and the
  // trigger 2 periods after arming, missing is ceil(3) = 3, valid is 7 and trigPos_ is 2. The 1e-9
  // tolerance stops a rounding error from adding a sample.
  const int64_t missing = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(-(delay_ + instant) - 1e-9)), 0, n);
  const int64_t valid = n - missing;
  ringStart_ = static_cast<uint16_t>(ringStartSetting_ % n);
  valid_ = static_cast<uint16_t>(valid);
  trigPos_ = static_cast<int16_t>(-(delay_ + missing));
  if (current_.fill) {
    for (uint32_t c = 0; c < channels_.size(); ++c) {
      const Channel& ch = channels_[c];
      if (!ch.on) continue;
      // The buffer starts zeroed, so missing slots and unmapped channels stay zero.
      Bytes buffer(ch.size * samples_, 0);
      const uint64_t byte = drive_.ByteOf(ch.unit);
      const bool mapped = drive_.Memory().IsMapped(byte, ch.size);
      for (int64_t j = 0; j < valid; ++j) {
        const double t = triggerMs_ + static_cast<double>(missing + j + delay_) * p;
        // Samples fill from the ring start and wrap: with ring start 8 and n 10, j 0 goes to slot
        // 8 and j 2 to slot 0.
        const int64_t index = (ringStart_ + j) % n;
        if (mapped) {
          const Bytes sample = drive_.ReadMemoryAt(byte, ch.size, t);
          std::copy(sample.begin(), sample.end(), buffer.begin() + index * ch.size);
        }
      }
      drive_.Poke(ChannelBufferByte(c), buffer);
    }
  }
  // Forced values replace the computed ones only after the buffers were filled from the computed
  // layout.
  status_ = kComplete;
  if (current_.status) status_ = *current_.status;
  if (current_.ringStart) ringStart_ = *current_.ringStart;
  if (current_.trigPos) trigPos_ = *current_.trigPos;
  if (current_.valid) valid_ = *current_.valid;
  armed_ = triggered_ = false;
  if (current_.events) Send({0x87, kEventEnd});
}

void Recorder::SetBasePeriod(uint32_t ns) {
  geometry_.baseNs = ns;
  // Sent even when the current recording's overrides turn events off.
  Bytes event{0x87, kEventPeriod};
  PutLe(event, ns, 4);
  Send(event);
}

void Recorder::Send(const Bytes& body) {
  // With no handler set, events are dropped.
  if (sendEvent) sendEvent(body);
}

}  // namespace drivesim
