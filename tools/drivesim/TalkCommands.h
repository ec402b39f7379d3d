#pragma once
// The drive's side of the talk commands carried in 0xA5 frames: a request
// body goes in, the answer (or a pending answer and a way to the final one)
// comes out. Pure logic over a Drive: no I/O and no clock of its own, so the
// simulator decides when each answer goes out.
#include <cstdint>
#include <functional>
#include <map>

#include "Drive.h"
#include "TextUtil.h"

namespace drivesim {

struct CommandOutcome {
  Bytes answer;          // sent first: the answer, or [C, 01] when pending
  bool silent = false;   // send nothing at all
  bool tooLong = false;  // the request exceeded MaxMessage
  int pendingMs = -1;    // >= 0: `finish` runs after this many ms and gives the final answer
  std::function<Bytes()> finish;
  std::function<void()> afterAnswer;  // runs once the last answer is on its way (reset)
};

class TalkCommands {
 public:
  using Handler = std::function<CommandOutcome(const Bytes& request)>;

  explicit TalkCommands(Drive& drive);

  CommandOutcome Execute(const Bytes& request);
  // Adds or replaces the handler of one command byte.
  void Register(uint8_t command, Handler handler) { handlers_[command] = std::move(handler); }

 private:
  uint64_t AddressAt(const Bytes& request, size_t offset) const;
  // Answers [C, 01] and runs `action` later when the command is configured
  // pending; otherwise runs it now.
  CommandOutcome Pending(uint8_t command, std::function<void()> action) const;

  CommandOutcome Login(const Bytes& r);
  CommandOutcome Logout(const Bytes& r);
  CommandOutcome Status(const Bytes& r);
  CommandOutcome ReadWord(const Bytes& r);
  CommandOutcome WriteWord(const Bytes& r);
  CommandOutcome ProgramWord(const Bytes& r);
  CommandOutcome SetBits(const Bytes& r);
  CommandOutcome StartProgram(const Bytes& r);
  CommandOutcome StopProgram(const Bytes& r);
  CommandOutcome ResetDrive(const Bytes& r);
  CommandOutcome EraseSector(const Bytes& r);
  CommandOutcome FindInfo(const Bytes& r);
  CommandOutcome ReadBlock(const Bytes& r);
  CommandOutcome WriteBlock(const Bytes& r);
  CommandOutcome ProgramBlock(const Bytes& r);
  CommandOutcome CopyBlock(const Bytes& r);
  CommandOutcome ReadText(const Bytes& r);
  CommandOutcome WriteText(const Bytes& r);
  CommandOutcome WriteParameter(const Bytes& r);

  Drive& drive_;
  std::map<uint8_t, Handler> handlers_;
};

}  // namespace drivesim
