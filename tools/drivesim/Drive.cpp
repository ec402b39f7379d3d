/*
 * Builds a simulated drive from a parsed image and carries out the memory, flash and program
 * operations on it. The constructor validates the description, maps the regions, applies the image
 * writes, defines live signals and parameters, and sets up the optional recorder and message ring,
 * throwing ImageError with the place of the offending line. Reads overlay live-signal values on
 * the stored bytes at the current or a given virtual time. Program running time is accumulated
 * from the injected clock across start and stop, and both clocks are scaled by the time_scale
 * option. Reset returns RAM to the state kept at the end of construction but keeps the message
 * ring.
 */
#include "Drive.h"

#include <algorithm>

namespace drivesim {

namespace {

// Keeps a mistyped image from asking for gigabytes.
constexpr uint64_t kMaxRegionBytes = uint64_t{64} << 20;

}  // namespace

Drive::Drive(const DriveImage& image, std::function<double()> clockMs, uint32_t seed)
    : description_(image.description),
      options_(image.options),
      imageSource_(image.source),
      clockMs_(std::move(clockMs)) {
  // Validation comes first: it rejects a zero step, so UnitBytes below is at least 1.
  if (const std::string error = description_.Validate(); !error.empty()) {
    throw ImageError(image.descriptionWhere, error);
  }
  const uint32_t unit = description_.UnitBytes();
  const uint64_t limit = description_.AddressLimit();
  for (const ImageRegion& r : image.regions) {
    if (r.lastUnit >= limit) throw ImageError(r.where, "region " + r.name + " does not fit the address size");
    // For example, units 0x010000..0x04FFFF with 1-byte units (wsize 2, step 2) give 0x40000
    // bytes, within the 64 MiB limit.
    const uint64_t bytes = (r.lastUnit - r.firstUnit + 1) * unit;
    if (bytes > kMaxRegionBytes) throw ImageError(r.where, "region " + r.name + " is larger than 64 MiB");
    // Unit addresses become the half-open byte range [first * unit, (last + 1) * unit), and the
    // sector size is converted the same way.
    const std::string error =
        memory_.AddRegion(r.name, r.firstUnit * unit, (r.lastUnit + 1) * unit, r.kind, r.sectorUnits * unit);
    if (!error.empty()) throw ImageError(r.where, error);
  }
  for (const ImageWrite& w : image.writes) {
    // Intel hex pieces carry byte addresses; fill, load and info writes carry unit addresses and
    // are scaled here.
    const uint64_t byte = w.byteAddress ? w.address : w.address * unit;
    // The whole write must be mapped, or construction fails naming the image line.
    if (!memory_.IsMapped(byte, w.data.size())) {
      throw ImageError(w.where, "bytes at 0x" + HexNumber(w.address, 6) + " (" + std::to_string(w.data.size()) +
                                    " bytes) are not all mapped");
    }
    memory_.Write(byte, w.data);
  }
  for (const ImageLiveSignal& l : image.live) {
    LiveSignalDef def = l.def;
    // The signal's unit address is turned into a byte address, and all bytes of its type must be
    // mapped.
    def.firstByte = l.unitAddress * unit;
    if (!memory_.IsMapped(def.firstByte, LiveTypeBytes(def.type))) {
      throw ImageError(l.where, "live signal address is not mapped");
    }
    live_.Define(def);
  }
  live_.Seed(seed);
  for (const ImageParam& p : image.params) {
    if (const std::string error = parameters_.Add(p.def); !error.empty()) throw ImageError(p.where, error);
  }
  parameters_.WriteDefaults();
  // A parameter that shows a live signal has its default written like any
  // other; the signal, not that write, is what the drive shows at power-up.
  live_.ClearOverrides();
  // The recorder is optional: a failed configuration is an error only if the image had a recorder
  // line, otherwise the drive simply has no recorder.
  if (const std::string error = recorder_.Configure(image.recorder.geometry); error.empty()) {
    hasRecorder_ = true;
  } else if (image.recorder.given) {
    throw ImageError(image.recorder.where, error);
  }
  // The message ring follows the same rule, keyed on an msgring line.
  if (const std::string error = messages_.Configure(image.messageRing.config); error.empty()) {
    hasMessageRing_ = true;
  } else if (image.messageRing.given) {
    throw ImageError(image.messageRing.where, error);
  }
  // Runs after every image write and parameter default, so this is the RAM state Reset restores.
  memory_.KeepPowerUpRam();
  // The first ring record, written only if the ring was configured.
  RecordMessage(MessageRing::kPowerOn, 0);
}

InfoArea Drive::Information() const {
  return InfoArea(options_.infoAreaFirst, options_.infoAreaLast, description_.UnitBytes());
}

LiveTime Drive::Now() const {
  const double now = clockMs_();
  // Total running time is the finished stints plus the current one. For example, running 0 to 300
  // ms, stopped, restarted at 1000 and read at 1200 gives 300 + 200 = 500.
  const double running = runningTotalMs_ + (running_ ? now - runningSinceMs_ : 0);
  // Both values are multiplied by timeScale; with a scale of 2 and a clock of 1200 ms the virtual
  // time is 2400.
  return LiveTime{now * options_.timeScale, running * options_.timeScale};
}

LiveTime Drive::At(double virtualMs) const {
  // Running time at that instant, extrapolated from the current program state.
  const double scale = options_.timeScale > 0 ? options_.timeScale : 1.0;
  const double realMs = virtualMs / scale;
  // The max keeps a time before the current stint from lowering the total. For example, total 300,
  // running since 1000, asked about real time 800: 300 + 800 - 1000 = 100, so 300 is used.
  const double running = running_ ? std::max(runningTotalMs_, runningTotalMs_ + realMs - runningSinceMs_)
                                  : runningTotalMs_;
  return LiveTime{virtualMs, running * scale};
}

void Drive::RecordMessage(uint16_t id, uint16_t value, std::array<uint16_t, 4> ext) {
  if (hasMessageRing_) messages_.Append(id, value, ext);
}

void Drive::SetRunning(bool running) {
  // Repeating the current state changes nothing, so the running stint's start time is not moved.
  if (running == running_) return;
  const double now = clockMs_();
  if (running) {
    runningSinceMs_ = now;
  } else {
    // Stopping adds the length of the stint that just ended.
    runningTotalMs_ += now - runningSinceMs_;
  }
  running_ = running;
}

// rebootUntilMs_ stays at -1 until a reset with a silence period, so the drive is never rebooting
// before that.
bool Drive::IsRebooting() const { return rebootUntilMs_ >= 0 && clockMs_() < rebootUntilMs_; }

bool Drive::CanControl() const {
  // A forced value set from outside overrides the computed answer.
  switch (canControlForce_) {
    case CanControlForce::Clear:
      return false;
    case CanControlForce::Set:
      return true;
    case CanControlForce::Auto:
      break;
  }
  // Automatically the drive accepts control once it is out of reset silence and its info area
  // yields a program start.
  return !IsRebooting() && Information().ProgramStart(memory_).has_value();
}

uint32_t Drive::StatusWord() const {
  uint32_t word = options_.statusExtra;
  // Bit 15 reports controllability and bit 14 a running program, ORed onto the statusExtra option.
  if (CanControl()) word |= 0x8000;
  if (running_) word |= 0x4000;
  return word;
}

uint8_t Drive::CheckReadable(uint64_t byte, uint64_t count) const {
  return memory_.IsMapped(byte, count) ? status::kDone : status::kNotMapped;
}

Bytes Drive::ReadMemory(uint64_t byte, uint64_t count) {
  Bytes out = memory_.Read(byte, count);
  live_.SetNoise(options_.noise);  // an option the control socket may change at any time
  live_.Overlay(byte, out, Now());
  return out;
}

Bytes Drive::ReadMemoryAt(uint64_t byte, uint64_t count, double virtualMs) {
  Bytes out = memory_.Read(byte, count);
  live_.SetNoise(options_.noise);
  live_.Overlay(byte, out, At(virtualMs));
  return out;
}

uint8_t Drive::CheckWritable(uint64_t byte, uint64_t count) const {
  const MemoryRegion* r = memory_.RegionHolding(byte, count);
  if (!r) return status::kNotMapped;
  return r->Writable() ? status::kDone : status::kWriteNotAllowed;
}

void Drive::WriteMemory(uint64_t byte, std::span<const uint8_t> data) {
  // TakeOver runs with the current time while memory still holds the old bytes; the store follows.
  live_.TakeOver(byte, data.size(), memory_, Now());
  memory_.Write(byte, data);
}

// Takes the same path as a protocol write, live takeover included.
void Drive::Poke(uint64_t byte, std::span<const uint8_t> data) { WriteMemory(byte, data); }

uint8_t Drive::CheckFlashProgram(uint64_t byte, std::span<const uint8_t> data) const {
  const MemoryRegion* r = memory_.RegionHolding(byte, data.size());
  // A range that is not held by a flash region is reported as not mapped.
  if (!r || r->kind != RegionKind::Flash) return status::kNotMapped;
  // Flash cannot be programmed while the program runs.
  if (running_) return status::kNotNow;
  // Strict mode refuses to program over bytes that are not erased.
  if (options_.flash == FlashMode::Strict && memory_.FirstNotErased(byte, data.size())) {
    return status::kWriteNotAllowed;
  }
  return status::kDone;
}

void Drive::ProgramFlash(uint64_t byte, std::span<const uint8_t> data) {
  // And mode programs anyway but reports the first non-erased unit through note as FLASH-DIRTY, as
  // hex padded to 2 * addressSize digits; asize 3 gives six digits.
  if (options_.flash == FlashMode::And) {
    if (auto dirty = memory_.FirstNotErased(byte, data.size()); dirty && note) {
      note("FLASH-DIRTY", HexNumber(*dirty / description_.UnitBytes(), 2 * description_.addressSize));
    }
  }
  memory_.Program(byte, data, options_.flash);
}

uint8_t Drive::CheckErase(uint64_t byte) const {
  const MemoryRegion* r = memory_.RegionAt(byte);
  if (!r || r->kind != RegionKind::Flash) return status::kNotMapped;
  if (running_) return status::kNotNow;
  return status::kDone;
}

void Drive::EraseSector(uint64_t byte) {
  const uint64_t sector = memory_.SectorNumberAt(byte);
  // The byte returned by the erase is turned into the sector's first unit address.
  const uint64_t first = memory_.EraseSectorAt(byte) / description_.UnitBytes();
  // The value holds the sector number truncated to 16 bits; the extra words hold the sector and
  // the low and high halves of its first unit, so first unit 0x012000 becomes 0x2000 and 0x0001.
  RecordMessage(MessageRing::kSectorErased, static_cast<uint16_t>(sector),
         {static_cast<uint16_t>(sector), static_cast<uint16_t>(first), static_cast<uint16_t>(first >> 16), 0});
}

uint8_t Drive::CheckStart(uint64_t unitAddress) const {
  // Controllability is checked first, so a drive that cannot be controlled answers not-now even
  // for an unmapped address.
  if (!CanControl()) return status::kNotNow;
  const MemoryRegion* r = memory_.RegionAt(ByteOf(unitAddress));
  if (!r || r->kind != RegionKind::Flash) return status::kNotMapped;
  // With strictStart the address must also equal the program start found in the info area.
  if (options_.strictStart) {
    auto start = Information().ProgramStart(memory_);
    if (!start || *start != unitAddress) return status::kNotMapped;
  }
  return status::kDone;
}

void Drive::StartProgram() {
  SetRunning(true);
  RecordMessage(MessageRing::kProgramState, 1);
}

void Drive::StopProgram() {
  SetRunning(false);
  RecordMessage(MessageRing::kProgramState, 0);
}

void Drive::Reset() {
  // Stopping first adds the current stint to the total, which is then zeroed.
  SetRunning(false);
  // Position counters restart as after power-up.
  runningTotalMs_ = 0;
  // The message ring survives: a log a reset wiped could never show what led
  // to the reset, and its pointer and count would no longer match its bytes.
  Bytes ring;
  // The ring's bytes are read before RAM is restored and written back after, so the restore cannot
  // wipe them.
  const uint64_t ringByte = ByteOf(messages_.Config().startUnit);
  if (hasMessageRing_) ring = memory_.Read(ringByte, messages_.Config().sizeBytes);
  memory_.RestorePowerUpRam();
  if (hasMessageRing_) memory_.Write(ringByte, ring);
  live_.ClearOverrides();
  parameters_.RamFromRom();
  recorder_.Clear();
  // For resetSilenceMs after now IsRebooting is true, so in Auto mode CanControl is false.
  if (options_.resetSilenceMs > 0) rebootUntilMs_ = clockMs_() + options_.resetSilenceMs;
  // Recorded after the restore, so the reset record stays in the ring.
  RecordMessage(MessageRing::kReset, 0);
}

}  // namespace drivesim
