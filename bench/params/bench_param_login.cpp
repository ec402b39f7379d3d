// A device logging in to the simulated drive of the shipped data with the
// line paced at 38400 baud, from its start-up to the parameter service
// Started: set against the line's own time bound of reading every parameter
// with one request (every byte of each 0x88 request and its answer, as the
// simulator's frame log shows them, 10 bit times each), so what the program
// adds between transactions shows as the distance to 1. The device runs on
// a main loop built like the headless program's (step the scheduler while a
// task is ready, else sleep until the scheduler's wake hook), and the
// longest single step is the longest the program's windows would stall.
//
// Where a miss comes from: the line's idle time between one read's answer
// and the next request is split at the main-loop step that took the answer
// (and sent the next request), with the simulator's clock set beside this
// program's through marks in its frame log; and the same reads are sent
// again by a bare line client (one thread that writes a request and waits
// for its answer) to a fresh simulator, which shows how close to the bound
// the simulator and the pseudo-terminal let any program come.
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FrameLog.h"
#include "Stats.h"
#include "platform/Clock.h"
#include "platform/EventFd.h"
#include "runtime/MxTimer.h"
#include "tests/params/ParameterSimKit.h"

namespace {

constexpr int kBaud = 38400;
constexpr double kRatioGoal = 0.95;
constexpr double kStallGoalMs = 50;
constexpr int kGiveUpMs = 120000;
constexpr int kClockMarks = 20;
constexpr const char* kStartMark = "device start-up";

double WireMs(size_t bytes) { return bench::WireMs(bytes, kBaud); }

struct TLogLine : bench::TFrameLogLine {
  double LineMs() const { return WireMs(WireBytes()); }
  // A parameter read: 0x88, or 0x34 for a text directory.
  bool IsRead(const char* which) const { return tag == which && !body.empty() && (body[0] == "88" || body[0] == "34"); }
};

std::vector<TLogLine> ReadLog(const std::string& path) { return bench::ReadFrameLog<TLogLine>(path); }

// The kit's device on a paced line, stepped by a loop that times each step.
class TPacedLogin : public paramtest::ParameterDrive {
 public:
  TPacedLogin() : ParameterDrive({"--baud", std::to_string(kBaud)}) {
    // The line is quiet once the kit's own login is done, so no thread
    // calls the hook while it is set.
    mainScheduler.SetWakeHook([this] { wake_.Set(); });
  }
  void TestBody() override {}
  using ParameterDrive::Params;

  // Starts the device and runs its loop until the start-up ended; false
  // when the kit or the start-up failed (the reason printed).
  bool Run() {
    SetUp();
    if (!sim.Ready() || manager == nullptr) {
      std::printf("the simulator or the kit did not start: %s\n", sim.Stderr().c_str());
      return false;
    }
    TDevice& device = manager->CreateDevice("Box1", "Drive");
    device.CreateServices();
    int done = 0;
    sim.Control("mark " + std::string(kStartMark));  // the kit's own login came before
    start_ = platform::NowUs();
    device.StartupServices([&](IDevice&) { ++done; });
    const bool ended = Loop([&] { return done == 1; });
    startedUs_ = platform::NowUs() - start_;
    if (!ended || Params().State() != ssStarted) {
      std::printf("the device did not start within %d s (device state %d, parameter service %d)%s%s\n",
                  kGiveUpMs / 1000, device.State(), Params().State(), shown.empty() ? "" : ": ",
                  shown.empty() ? "" : shown.front().c_str());
      return false;
    }
    MarkClock();
    return true;
  }
  void End() { TearDown(); }

  std::vector<TLogLine> Log() const { return ReadLog(sim.LogPath()); }
  // Microseconds on this program's clock at the simulator's 0 ms, and how
  // far off that may be: from the mark whose control exchange was quickest.
  void ClockOffset(const std::vector<TLogLine>& log, double& offsetUs, double& uncertaintyUs) const {
    uncertaintyUs = 1e9;
    for (const TLogLine& l : log) {
      if (l.tag != "MARK" || l.text.rfind("clock ", 0) != 0) continue;
      const auto& [before, after] = marks_.at(static_cast<size_t>(std::stoi(l.text.substr(6))));
      if ((after - before) / 2.0 >= uncertaintyUs) continue;
      uncertaintyUs = (after - before) / 2.0;
      offsetUs = (before + after) / 2.0 - l.ms * 1000.0;
    }
  }

  double StartedMs() const { return startedUs_ / 1000.0; }
  double ReadPhaseStartMs() const { return (readStartUs_ - start_) / 1000.0; }
  double LongestStepMs() const { return longestUs_ / 1000.0; }
  double LongestStepAtMs() const { return (longestAtUs_ - start_) / 1000.0; }
  int64_t Steps() const { return steps_; }
  // When (this program's clock, us) each step that took a read's answer
  // began and how long it took, in the order of the reads.
  const std::vector<std::pair<int64_t, int64_t>>& AnswerSteps() const { return answerSteps_; }

 private:
  // The headless program's loop, with each scheduler step timed.
  bool Loop(const std::function<bool()>& done) {
    pollfd wake{wake_.Fd(), POLLIN, 0};
    uint64_t transactions = 0;
    while (!done()) {
      const int64_t before = platform::NowUs();
      if (before - start_ > kGiveUpMs * 1000LL) return false;
      const bool idle = mainScheduler.Idle();
      const int64_t took = platform::NowUs() - before;
      ++steps_;
      if (took > longestUs_) {
        longestUs_ = took;
        longestAtUs_ = before;
      }
      // The first step of the reads sends the first request; each later
      // one that counts a transaction took an answer.
      const uint64_t now = Params().TransactionCount();
      if (readStartUs_ >= 0 && now != transactions) answerSteps_.emplace_back(before, took);
      transactions = now;
      if (readStartUs_ < 0 && Params().StartStep() == 4) readStartUs_ = before;
      if (!idle) continue;
      poll(&wake, 1, 1000);
      wake_.Drain();
    }
    return true;
  }
  void MarkClock() {
    for (int i = 0; i < kClockMarks; ++i) {
      const int64_t before = platform::NowUs();
      sim.Control("mark clock " + std::to_string(i));
      marks_.emplace_back(before, platform::NowUs());
    }
  }

  platform::EventFd wake_;
  int64_t start_ = 0;
  int64_t startedUs_ = 0;
  int64_t readStartUs_ = -1;
  int64_t longestUs_ = 0;
  int64_t longestAtUs_ = 0;
  int64_t steps_ = 0;
  std::vector<std::pair<int64_t, int64_t>> answerSteps_;
  std::vector<std::pair<int64_t, int64_t>> marks_;
};

// What the frame log says about the reads of the start-up.
struct TLineFigures {
  int reads = 0;              // 0x88
  size_t answered = 0;        // 0x88 and 0x34
  double readBoundMs = 0;     // the 0x88 requests and their answers
  double allFramesMs = 0;     // every frame of the start-up
  double beforeReadsMs = 0;   // the frames before the first read (login, information blocks)
  double firstReadMs = 0, lastAnswerMs = 0;
  std::map<std::string, int> between;  // other requests among the reads, by command
  // Line idle from a read's answer's end to the next read's request, when
  // nothing else went between; split where the main loop took the answer.
  std::vector<double> idleMs, inboundUs, outboundUs, answerStepUs;
};

TLineFigures Analyse(const std::vector<TLogLine>& log, const std::vector<std::pair<int64_t, int64_t>>& answerSteps,
                     double offsetUs) {
  std::vector<const TLogLine*> frames;
  bool started = false;
  for (const TLogLine& l : log) {
    started = started || (l.tag == "MARK" && l.text == kStartMark);
    if (started && l.IsFrame()) frames.push_back(&l);
  }
  TLineFigures line;
  const TLogLine* answer = nullptr;  // of the last read
  size_t& answered = line.answered;
  std::map<std::string, int> others;  // since the last read: counted once another read follows
  for (size_t i = 0; i < frames.size(); ++i) {
    const TLogLine& f = *frames[i];
    line.allFramesMs += f.LineMs();
    if (!f.IsRead("RX")) {
      if (answered == 0) line.beforeReadsMs += f.LineMs();
      if (f.tag == "RX" && answered > 0) ++others[f.body.front()];
      continue;
    }
    if (f.body[0] == "88") {
      if (line.reads == 0) line.firstReadMs = f.ms;
      ++line.reads;
      line.readBoundMs += f.LineMs();
    }
    // The log stamps a request once it has crossed the line, an answer when it starts to.
    if (answer != nullptr && others.empty()) {
      const double answerEndMs = answer->ms + answer->LineMs(), requestStartMs = f.ms - f.LineMs();
      line.idleMs.push_back(requestStartMs - answerEndMs);
      if (answered - 1 < answerSteps.size()) {
        const auto [stepUs, tookUs] = answerSteps[answered - 1];
        line.inboundUs.push_back(static_cast<double>(stepUs) - (answerEndMs * 1000.0 + offsetUs));
        line.outboundUs.push_back(requestStartMs * 1000.0 + offsetUs - static_cast<double>(stepUs));
        line.answerStepUs.push_back(static_cast<double>(tookUs));
      }
    }
    for (const auto& [command, count] : others) line.between[command] += count;
    others.clear();
    for (size_t j = i + 1; j < frames.size(); ++j)
      if (frames[j]->IsRead("TX") && frames[j]->body[0] == f.body[0]) {
        answer = frames[j];
        ++answered;
        if (f.body[0] == "88") {
          line.readBoundMs += answer->LineMs();
          line.lastAnswerMs = answer->ms + answer->LineMs();
        }
        break;
      }
  }
  return line;
}

// The 0x88 requests of the log sent again by a bare line client;
// milliseconds in all, or -1.
double BareClientMs(const std::vector<TLogLine>& log) {
  std::vector<std::string> requests;
  bool started = false;
  for (const TLogLine& l : log) {
    started = started || (l.tag == "MARK" && l.text == kStartMark);
    if (started && l.tag == "RX" && !l.body.empty() && l.body[0] == "88") requests.push_back(l.text);
  }
  return bench::BareClientMs(requests, {"--image", std::string(DV_PROGRAM_DATA_DIR) + "/drivesim.img", "--baud",
                                        std::to_string(kBaud)});
}

double Sum(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum;
}

// Logs in, prints the figures; the exit status.
int Measure() {
  TPacedLogin login;
  if (!login.Run()) return 1;
  const std::vector<TLogLine> log = login.Log();
  double offsetUs = 0, uncertaintyUs = 0;
  login.ClockOffset(log, offsetUs, uncertaintyUs);
  TLineFigures line = Analyse(log, login.AnswerSteps(), offsetUs);
  const int parameters = login.Params().ParameterCount() - 1;  // without the root
  login.End();
  if (line.reads == 0) {
    std::printf("no parameter read in the frame log\n");
    return 1;
  }
  const double bareMs = BareClientMs(log);

  const double actualMs = login.StartedMs();
  const double ratio = line.readBoundMs / actualMs;
  const double idleSumMs = Sum(line.idleMs);
  const bench::Summary idle = bench::Summarize(line.idleMs);
  const bench::Summary inbound = bench::Summarize(line.inboundUs);
  const bench::Summary outbound = bench::Summarize(line.outboundUs);
  const bench::Summary step = bench::Summarize(line.answerStepUs);
  std::string others;
  for (const auto& [command, count] : line.between) others += " " + command + " x" + std::to_string(count);

  std::printf("parameter login at %d baud: %d parameters, %d read with 0x88\n", kBaud, parameters, line.reads);
  std::printf("  start-up to parameter service Started: %.0f ms; the reads began at %.0f ms (the frames before "
              "them take %.0f ms of line)\n",
              actualMs, login.ReadPhaseStartMs(), line.beforeReadsMs);
  std::printf("  line bound of the reads (0x88 frames both ways): %.0f ms; every frame of the start-up: %.0f ms\n",
              line.readBoundMs, line.allFramesMs);
  std::printf("  reads on the line: %.0f ms from the first request to the last answer; other requests among "
              "them:%s\n",
              line.lastAnswerMs - line.firstReadMs, others.empty() ? " none" : others.c_str());
  std::printf("  line idle from an answer to the next read, ms: median %.3f  p90 %.3f  max %.1f  sum %.0f over "
              "%zu gaps\n",
              idle.median, idle.p90, idle.max, idleSumMs, line.idleMs.size());
  if (line.answered != login.AnswerSteps().size())
    std::printf("    (the split below is off: %zu answers on the line, %zu main-loop steps took one)\n",
                line.answered, login.AnswerSteps().size());
  std::printf("    of it, us (clocks matched within %.0f us): answer's end to the main-loop step that took it: "
              "median %.0f  p90 %.0f;\n    that step: median %.0f  p90 %.0f; the step's start to the next request "
              "reaching the drive: median %.0f  p90 %.0f\n",
              uncertaintyUs, inbound.median, inbound.p90, step.median, step.p90, outbound.median, outbound.p90);
  std::printf("  the same reads from a bare line client: %.0f ms, bound/actual %.3f\n", bareMs,
              line.readBoundMs / bareMs);
  std::printf("  ratio bound/actual: %.3f  (goal >= %.2f)  %s\n", ratio, kRatioGoal,
              bench::Verdict(ratio >= kRatioGoal));
  std::printf("  longest main-loop step: %.1f ms at %.0f ms, of %lld steps  (goal < %.0f ms)  %s\n",
              login.LongestStepMs(), login.LongestStepAtMs(), static_cast<long long>(login.Steps()), kStallGoalMs,
              bench::Verdict(login.LongestStepMs() < kStallGoalMs));
  return ratio >= kRatioGoal && login.LongestStepMs() < kStallGoalMs ? 0 : 1;
}

}  // namespace

int main() {
  const int status = Measure();
  TMxTimerQueue::Instance().Shutdown();
  return status;
}
