#pragma once
// One drive on one pseudo-terminal: the single-threaded poll() loop over the
// pty master, the control socket and the termination signals, and the path
// of every request from its first byte to its last answer byte.
//
// 0xA5 protocol: exactly one answer is owed at a time; a request that
// arrives meanwhile is logged OVERLAP and served after the owed answer went
// out, so answers keep request order. TP1 protocol: bytes go to the TP1 link
// one at a time; while a slow operation runs, the bytes that arrive wait.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ControlServer.h"
#include "Deadlines.h"
#include "Drive.h"
#include "FaultPlan.h"
#include "FrameLog.h"
#include "LineOutput.h"
#include "PseudoTerminal.h"
#include "RsFrameReceiver.h"
#include "TalkCommands.h"
#include "Tp1Link.h"

namespace drivesim {

class ControlCommands;

struct SimulatorConfig {
  std::string link;
  uint32_t baud = 0;  // 0 = no pacing
  bool tp1 = false;
  std::string controlPath;
  std::string logPath;
  uint32_t seed = 1;
};

struct SimulatorStats {
  uint64_t rx = 0, tx = 0, ev = 0, badcs = 0, garbage = 0, zero = 0, overlap = 0, baud = 0, tooLong = 0;
  std::map<uint8_t, uint64_t> perCommand;

  std::string Describe() const;
};

class Simulator {
 public:
  Simulator(SimulatorConfig config, const DriveImage& image);
  ~Simulator();

  // Opens the log, the pty and link, and the control socket; loads the state
  // file. Returns an error text.
  std::string Start();
  // Serves until Stop(); returns the exit status.
  int Run(int signalFd);
  void Stop() { stopping_ = true; }
  // Saves the state file (if configured) and removes the link and socket.
  void Shutdown();

  // --- Used by the control commands.
  Drive& DriveModel() { return *drive_; }
  FaultPlan& Faults() { return faults_; }
  Tp1Link& Tp1() { return tp1_; }
  bool IsTp1() const { return config_.tp1; }
  std::mt19937& Random() { return random_; }
  FrameLog& Log() { return log_; }
  const std::string& SlavePath() const { return pty_.SlavePath(); }
  std::optional<LineSettings> Settings() const { return pty_.Settings(); }
  SimulatorStats& Stats() { return stats_; }
  double NowMs() const;
  // Raw bytes on the line (queued between whole frames).
  void WriteRaw(Bytes bytes, std::function<void()> onWritten);
  // A frame the drive sends without being asked.
  void SendEvent(const Bytes& body, std::function<void()> onWritten);
  // Closes the line and removes its link; after `ms` a new pty is linked.
  // `done` gets the reply line.
  void HangUp(uint32_t ms, std::function<void(const std::string&)> done);
  bool LineIsUp() const { return pty_.IsOpen(); }
  std::string SaveState(const std::string& path);

 private:
  // Input side.
  void ReadLine(double now);
  void Deliver(const Bytes& chunk, uint64_t generation);
  void DeliverRs(const Bytes& chunk);
  void FlushGarbage();
  void HandleRsEvent(RsReceiveEvent& event);
  bool BaudMismatch();

  // 0xA5 requests and answers.
  void OnRequest(const Bytes& body);
  void Serve(const Bytes& body);
  void ServeNextWaiting();
  void SendAnswer(const Bytes& body, bool first, uint64_t generation, std::function<void()> then);
  void EmitAnswer(const Bytes& body, const AnswerFaults& faults, uint64_t generation);
  void FinishRequest(uint64_t generation);

  void PollRecorder();

  // TP1.
  void ProcessTp1Input();
  void SendTp1(const Bytes& bytes);

  void Enqueue(Bytes bytes, bool split, std::function<void()> onWritten = {});
  void PumpOutput(double now);

  SimulatorConfig config_;
  // Before the drive: its power-on message already asks the clock.
  std::chrono::steady_clock::time_point start_;
  std::unique_ptr<Drive> drive_;
  TalkCommands commands_;
  Tp1Link tp1_;
  std::unique_ptr<ControlCommands> control_;
  PseudoTerminal pty_;
  ControlServer controlServer_;
  FrameLog log_;
  Deadlines timers_;
  LineOutput output_;
  FaultPlan faults_;
  RsFrameReceiver receiver_;
  SimulatorStats stats_;
  std::mt19937 random_;

  bool stopping_ = false;
  bool outputWaitsWritable_ = false;
  double outputWakeMs_ = -1;
  uint64_t generation_ = 0;  // counts hang-ups; work of an older line is not answered
  double inputFreeMs_ = 0;   // with a baud rate: when the bytes read so far have crossed the line
  bool garbageFlushArmed_ = false;
  bool owed_ = false;          // an answer is owed (0xA5)
  std::deque<Bytes> waiting_;  // requests that arrived while an answer was owed
  std::deque<uint8_t> tp1Input_;
  bool tp1Busy_ = false;
  bool recorderPolled_ = false;
};

}  // namespace drivesim
