/*
 * Keeps the counted faults set through the control socket and applies them. Request rules are
 * tried in the order they were added, and a match uses up one count. Answer faults are independent
 * counters that TakeAnswerFaults consumes once per frame. ShapeAnswer then turns them into the
 * bytes to send.
 */
#include "FaultPlan.h"

#include <algorithm>

#include "RsFrameReceiver.h"

namespace drivesim {

std::optional<RequestFaultRule> FaultPlan::TakeRequestFault(const Bytes& request) {
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (it->command && (request.empty() || request[0] != *it->command)) continue;
    if (it->prefix.size() > request.size() || !std::equal(it->prefix.begin(), it->prefix.end(), request.begin())) {
      continue;
    }
    // A skipped request still decrements skip and lets later rules try to match it.
    if (it->skip > 0) {
      --it->skip;
      continue;
    }
    RequestFaultRule taken = *it;
    // The rule is erased once its last count is taken; the returned copy still describes it.
    if (--it->remaining == 0) rules_.erase(it);
    return taken;
  }
  return std::nullopt;
}

AnswerFaults FaultPlan::TakeAnswerFaults() {
  AnswerFaults f;
  auto take = [](uint64_t& count) {
    if (count == 0) return false;
    --count;
    return true;
  };
  if (take(delay_.count)) f.delayMs = static_cast<uint32_t>(delay_.amount);
  f.corrupt = take(corrupt_);
  f.truncate = take(truncate_);
  f.duplicate = take(duplicate_);
  if (take(short_.count)) f.shortBytes = static_cast<size_t>(short_.amount);
  if (take(long_.count)) f.longBytes = static_cast<size_t>(long_.amount);
  return f;
}

ShapedAnswer ShapeAnswer(const Bytes& body, const AnswerFaults& faults, std::mt19937& random) {
  ShapedAnswer out;
  out.body = body;
  if (faults.shortBytes > 0) {
    // Cuts shortBytes from the end but keeps at least one byte: a 10-byte body with short 3 keeps
    // 7, and with short 20 keeps 1.
    const size_t keep = std::max<size_t>(1, body.size() > faults.shortBytes ? body.size() - faults.shortBytes : 1);
    out.body.resize(std::min(keep, body.size()));
    out.faults.push_back("short");
  }
  if (faults.longBytes > 0) {
    // Random padding stops at 255 bytes even when longBytes asks for more.
    while (out.body.size() < 255 && out.body.size() < body.size() + faults.longBytes) {
      out.body.push_back(static_cast<uint8_t>(random()));
    }
    out.faults.push_back("long");
  }
  out.wire = EncodeRsFrame(out.body);
  if (faults.corrupt) {
    // Corrupt and truncate act on the encoded frame, after short and long have changed the body.
    out.wire[2] = static_cast<uint8_t>(out.wire[2] + 1);
    out.faults.push_back("corrupt");
  }
  if (faults.truncate) {
    out.wire.resize(out.wire.size() / 2);
    out.faults.push_back("truncate");
  }
  if (faults.duplicate) {
    out.duplicate = true;
    out.faults.push_back("duplicate");
  }
  return out;
}

}  // namespace drivesim
