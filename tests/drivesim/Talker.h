#pragma once
// A short conversation with a drive on the test's clock: request → answer in
// hexadecimal. "finish" completes the last pending command and shows its
// final answer; "wait MS" moves the clock on, lets the recorder catch up and
// shows the events it sent ("" for none, else bodies joined by " | ").
#include <functional>
#include <string>

#include "tests/drivesim/DriveFixture.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tools/drivesim/TalkCommands.h"

namespace simtest {

class Talker {
 public:
  explicit Talker(const std::string& image = {}, bool onBuiltIn = false)
      : fx_(image, onBuiltIn), commands_(*fx_.drive) {
    fx_.drive->Scope().sendEvent = [this](const Bytes& body) {
      events_ += (events_.empty() ? "" : " | ") + ToHex(body);
    };
  }

  std::string Say(const std::string& request) {
    if (request == "finish") {
      if (!pending_) return "nothing pending";
      auto finish = std::move(pending_);
      pending_ = nullptr;
      return ToHex(finish());
    }
    if (request.rfind("wait ", 0) == 0) {
      fx_.nowMs += std::stod(request.substr(5));
      events_.clear();
      fx_.drive->Scope().Poll();
      return events_;
    }
    drivesim::CommandOutcome outcome = commands_.Execute(FromHex(request));
    if (outcome.afterAnswer) outcome.afterAnswer();
    if (outcome.pendingMs >= 0) pending_ = outcome.finish;
    return outcome.silent ? "silent" : ToHex(outcome.answer);
  }
  drivesim::Drive& Drive() { return *fx_.drive; }

 private:
  DriveFixture fx_;
  drivesim::TalkCommands commands_;
  std::function<Bytes()> pending_;
  std::string events_;
};

}  // namespace simtest
