/*
 * Keeps the drive's message ring in drive memory. Configure checks a layout and resets the write
 * position. Append stamps records with the clock and writes them at next_, wrapping at the ring's
 * end and putting an epoch record first whenever bits 32 and up of the time change. Query answers
 * the three selectors of command 0x04. AfterBlockRead and Burst make up the msg-during-read fault,
 * which only the third query arms.
 */
#include "MessageRing.h"

#include <algorithm>

#include "ByteOrder.h"
#include "Drive.h"

namespace drivesim {

namespace {

constexpr uint32_t kRecordBytes = 16;  // the fields below; a larger MsgSize leaves the rest zero
// Records written by msg-burst and msg-during-read: no event of the drive's own.
constexpr uint16_t kBurstId = 0x00FF;

}  // namespace

std::string MessageRing::Configure(const MessageRingConfig& c) {
  // Because of this check, every record can hold the 16 bytes Put writes.
  if (c.msgSize < kRecordBytes || c.msgSize > 255) return "msgsize must be 16..255";
  if (c.sizeBytes == 0 || c.sizeBytes > 0xFFFF || c.sizeBytes % c.msgSize != 0) {
    return "size must be a non-zero multiple of msgsize below 0x10000";
  }
  if (c.startUnit > 0xFFFFFF) return "start must fit in three bytes";
  // Every check comes before `config_` is assigned, so a refused layout leaves the old one in use.
  if (!drive_.Memory().IsMapped(drive_.ByteOf(c.startUnit), c.sizeBytes)) return "message ring is not mapped";
  config_ = c;
  next_ = 0;
  written_ = 0;
  return {};
}

uint64_t MessageRing::NowMs() const { return static_cast<uint64_t>(drive_.ClockMs()) + epochOffsetMs_; }

void MessageRing::Put(uint16_t id, uint16_t value, std::array<uint16_t, 4> ext, uint64_t timeMs) {
  Bytes record;
  PutLe(record, id, 2);
  PutLe(record, value, 2);
  // Only the low 32 bits of the time are stored. Bits 32 to 47 form the epoch that Append tracks.
  PutLe(record, timeMs & 0xFFFFFFFF, 4);
  for (uint16_t e : ext) PutLe(record, e, 2);
  record.resize(config_.msgSize, 0);
  drive_.Poke(drive_.ByteOf(config_.startUnit) + next_, record);
  // With a 0x400-byte ring and 16-byte records there are 64 slots. After the record at 0x3F0, the
  // next one goes to offset 0.
  next_ = (next_ + config_.msgSize) % config_.sizeBytes;
  if (written_ < UINT32_MAX) ++written_;
}

void MessageRing::Append(uint16_t id, uint16_t value, std::array<uint16_t, 4> ext) {
  const uint64_t now = NowMs();
  const auto epoch = static_cast<uint16_t>(now >> 32);
  if (epoch != epoch_) {
    // The reader counts epochs back from ID 3 records: one per step.
    epoch_ = epoch;
    Put(kEpochStep, 0, {}, now);
  }
  Put(id, value, ext, now);
}

void MessageRing::EpochStep() {
  // Adding 2^32 ms moves the clock one epoch ahead. The ID 3 record marks that step for the
  // reader.
  epochOffsetMs_ += uint64_t{1} << 32;
  const uint64_t now = NowMs();
  epoch_ = static_cast<uint16_t>(now >> 32);
  Put(kEpochStep, 0, {}, now);
}

Bytes MessageRing::Query(const Bytes& r) {
  if (r.size() != 2) return {r[0], status::kBadLength};
  Bytes out{r[0], status::kDone};
  switch (r[1]) {
    case 1:
      out.push_back(config_.info);
      out.push_back(answeredSize_.value_or(static_cast<uint8_t>(config_.msgSize)));
      return out;
    case 2:
      PutLe(out, config_.startUnit, 3);
      PutLe(out, config_.sizeBytes, 2);
      return out;
    case 3:
      PutLe(out, next_, 2);
      // The count is capped at the ring's capacity, because older records have been overwritten.
      // For example, 100 writes into 64 slots report 64.
      PutLe(out, std::min<uint32_t>(written_, config_.sizeBytes / config_.msgSize), 2);
      PutLe(out, epoch_, 2);
      duringReadArmed_ = duringRead_ > 0;
      return out;
    default:
      return {r[0], status::kBadSelector};
  }
}

std::function<void()> MessageRing::AfterBlockRead(uint64_t byte, uint64_t count) {
  const uint64_t first = drive_.ByteOf(config_.startUnit);
  // Only a block read lying wholly inside the ring fires the fault, and only once per arming. The
  // pending count is consumed.
  if (!duringReadArmed_ || byte < first || byte + count > first + config_.sizeBytes) return {};
  duringReadArmed_ = false;
  const uint32_t n = duringRead_;
  duringRead_ = 0;
  return [this, n] { Burst(n); };
}

void MessageRing::Burst(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Append(kBurstId, ++burstValue_);
}

void MessageRing::Clear() {
  // Zeroes the whole ring and restarts at offset 0. The epoch is left as it was.
  drive_.Poke(drive_.ByteOf(config_.startUnit), Bytes(config_.sizeBytes, 0));
  next_ = 0;
  written_ = 0;
}

}  // namespace drivesim
