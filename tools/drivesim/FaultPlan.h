#pragma once
// Faults injected through the control socket into the 0xA5 protocol.
// Request faults (drop, fail, pending-only) replace the drive's answer to the
// next matching requests, and a short with a prefix cuts the answer to them;
// answer faults (delay, corrupt, truncate, short, long, duplicate) change the
// next answer frames, one count per frame.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TextUtil.h"

namespace drivesim {

enum class RequestFaultKind { Drop, Fail, PendingOnly, Short };

struct RequestFaultRule {
  RequestFaultKind kind = RequestFaultKind::Drop;
  uint64_t remaining = 1;
  std::optional<uint8_t> command;  // any command when empty
  Bytes prefix;                    // the request body must start with these bytes (command byte included)
  uint8_t statusByte = 0;          // fail
  uint64_t skip = 0;               // matching requests that pass before the fault starts
  size_t shortBytes = 0;           // short: data bytes cut from the drive's answer
};

struct AnswerFaults {
  uint32_t delayMs = 0;
  bool corrupt = false;
  bool truncate = false;
  bool duplicate = false;
  size_t shortBytes = 0;
  size_t longBytes = 0;
};

// An answer body as it goes on the wire after its faults.
struct ShapedAnswer {
  Bytes body;  // the body inside the frame (after short/long)
  Bytes wire;  // the bytes to write, once (or twice: `duplicate`)
  bool duplicate = false;
  std::vector<std::string> faults;  // names of the faults applied, for the log
};

class FaultPlan {
 public:
  void AddRequestRule(const RequestFaultRule& rule) { rules_.push_back(rule); }
  // The fault that takes this request, if any (consumes one count).
  std::optional<RequestFaultRule> TakeRequestFault(const Bytes& request);

  void SetDelay(uint64_t count, uint32_t ms) { delay_ = {count, ms}; }
  void SetCorrupt(uint64_t count) { corrupt_ = count; }
  void SetTruncate(uint64_t count) { truncate_ = count; }
  void SetShort(uint64_t count, size_t bytes) { short_ = {count, bytes}; }
  void SetLong(uint64_t count, size_t bytes) { long_ = {count, bytes}; }
  void SetDuplicate(uint64_t count) { duplicate_ = count; }
  void SetSplit(bool on) { split_ = on; }
  bool Split() const { return split_; }

  // The faults of the next answer frame (consumes one count of each).
  AnswerFaults TakeAnswerFaults();

 private:
  struct Counted {
    uint64_t count = 0;
    uint64_t amount = 0;
  };
  std::vector<RequestFaultRule> rules_;
  Counted delay_, short_, long_;
  uint64_t corrupt_ = 0, truncate_ = 0, duplicate_ = 0;
  bool split_ = false;
};

// Applies short/long to the body, frames it, then corrupt and truncate.
// Short never removes the command byte; long never grows a body past 255.
ShapedAnswer ShapeAnswer(const Bytes& body, const AnswerFaults& faults, std::mt19937& random);

}  // namespace drivesim
