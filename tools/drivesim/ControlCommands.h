/*
 * Declares ControlCommands, which holds a reference to the Simulator and a table from command name
 * to member handler. Handle is the only public entry point; it receives one line and a Reply
 * callback through which the command's answer is delivered.
 */
#pragma once
// The commands of the control socket: fault injection, memory access that
// bypasses the region rules, line hang-up, counters and markers. One reply
// line per command, "OK [data]" or "ERR text"; a command with bad arguments
// changes nothing. Applied commands are logged as CTRL lines.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace drivesim {

// Forward declarations suffice because this header uses them only by reference.
class Simulator;
struct RequestFaultRule;

// An instance must not outlive the Simulator it refers to. Besides that reference, it keeps only
// the handler table built by the constructor.
class ControlCommands {
 public:
  using Reply = std::function<void(const std::string&)>;
  using Words = std::vector<std::string>;

  // The handler table is filled here and not changed afterwards by any shown code.
  explicit ControlCommands(Simulator& simulator);

  // reply is taken by value, so line-writing commands can copy it into completion callbacks that
  // run after Handle returns.
  void Handle(const std::string& line, Reply reply);

 private:
  using Handler = void (ControlCommands::*)(const Words&, const std::string& line, const Reply&);

  // Logs the command as applied and replies "OK [data]".
  void Ok(const std::string& line, const Reply& reply, const std::string& data = {});
  // Each guard throws CommandError when the simulator lacks the protocol, live line or drive
  // feature a command needs.
  void NeedRs() const;
  void NeedTp1() const;
  void NeedLine() const;
  void NeedMessageRing() const;
  void NeedRecorder() const;

  void Drop(const Words& w, const std::string& line, const Reply& reply);
  void Fail(const Words& w, const std::string& line, const Reply& reply);
  void PendingOnly(const Words& w, const std::string& line, const Reply& reply);
  void Delay(const Words& w, const std::string& line, const Reply& reply);
  void FrameFault(const Words& w, const std::string& line, const Reply& reply);
  // This has no entry in the table and is reached only through FrameFault.
  void ShortAnswerTo(const Words& w, const std::string& line, const Reply& reply);
  // It is static because it only fills the rule from the words and touches no member state.
  static void RuleKeys(const Words& w, size_t from, RequestFaultRule& rule, const char* usage);
  void Split(const Words& w, const std::string& line, const Reply& reply);
  void Garbage(const Words& w, const std::string& line, const Reply& reply);
  void GarbageRandom(const Words& w, const std::string& line, const Reply& reply);
  void Event(const Words& w, const std::string& line, const Reply& reply);
  void Latency(const Words& w, const std::string& line, const Reply& reply);
  void Option(const Words& w, const std::string& line, const Reply& reply);
  void Status(const Words& w, const std::string& line, const Reply& reply);
  void Peek(const Words& w, const std::string& line, const Reply& reply);
  void Poke(const Words& w, const std::string& line, const Reply& reply);
  void FillMem(const Words& w, const std::string& line, const Reply& reply);
  void LoadMem(const Words& w, const std::string& line, const Reply& reply);
  void DumpMem(const Words& w, const std::string& line, const Reply& reply);
  void Info(const Words& w, const std::string& line, const Reply& reply);
  void InfoClear(const Words& w, const std::string& line, const Reply& reply);
  void Param(const Words& w, const std::string& line, const Reply& reply);
  void ParamQuery(const Words& w, const std::string& line, const Reply& reply);
  void Msg(const Words& w, const std::string& line, const Reply& reply);
  void MsgCount(const Words& w, const std::string& line, const Reply& reply);
  void MsgSize(const Words& w, const std::string& line, const Reply& reply);
  void MsgClear(const Words& w, const std::string& line, const Reply& reply);
  void EpochStep(const Words& w, const std::string& line, const Reply& reply);
  void ScopeRingStart(const Words& w, const std::string& line, const Reply& reply);
  void ScopePeriod(const Words& w, const std::string& line, const Reply& reply);
  void ScopeTrigger(const Words& w, const std::string& line, const Reply& reply);
  void ScopeInfo(const Words& w, const std::string& line, const Reply& reply);
  void ScopeNext(const Words& w, const std::string& line, const Reply& reply);
  void Tp1Fault(const Words& w, const std::string& line, const Reply& reply);
  void HangUp(const Words& w, const std::string& line, const Reply& reply);
  void Termios(const Words& w, const std::string& line, const Reply& reply);
  void Stats(const Words& w, const std::string& line, const Reply& reply);
  void StatsReset(const Words& w, const std::string& line, const Reply& reply);
  void Mark(const Words& w, const std::string& line, const Reply& reply);
  void SaveState(const Words& w, const std::string& line, const Reply& reply);
  void Quit(const Words& w, const std::string& line, const Reply& reply);

  // This is a reference that the object does not own.
  Simulator& sim_;
  // An ordered map keyed by the exact command name; several names may share one handler.
  std::map<std::string, Handler> handlers_;
};

}  // namespace drivesim
