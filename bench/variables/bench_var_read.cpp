// One "read all" of 50 and of 250 variables over the simulated drive with
// the line paced at 38400 baud: the engineer's own variables of mixed sizes
// at successive addresses of the drive's free RAM (0x1000 on), all read in
// the one transfer the variable service makes of an update. Each update is
// timed from its EndOfUpdate to the end of its transfer (the service no
// longer busy) and set against the line's own bound for that batch: every
// byte of each block-read request and its answer, as the simulator's frame
// log shows them, 10 bit times each. The same requests sent again by a bare
// line client show how close the simulator and the pseudo-terminal let any
// program come.
//
// The device runs on a main loop built like the headless program's (step
// the scheduler while a task is ready, else sleep until the scheduler's wake
// hook), and its longest single step during the update is the longest the
// program's windows would stall.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "FrameLog.h"
#include "PacedDrive.h"
#include "Stats.h"
#include "TimedMainLoop.h"
#include "platform/Clock.h"
#include "runtime/MxTimer.h"
#include "tests/variables/VariableSimKit.h"

namespace {

constexpr int kBaud = 38400;
constexpr double kRatioGoal = 0.95;
constexpr double kStallGoalMs = 50;
constexpr int64_t kGiveUpUs = 60'000'000;
constexpr uint32_t kFirstAddress = 0x1000;
constexpr uint32_t kLastAddress = 0x1FFF;

// The sizes a section of the engineer's usually mixes: words, long words,
// the 48-bit values, the drive's float, a bit and a short text.
const char* const kTypes[] = {"UInt16", "SInt32", "UInt48", "Float32", "Bool16", "String"};

struct TFigures {
  int count = 0;
  int requests = 0;  // block reads on the line
  double actualMs = 0;
  double boundMs = 0;
  double longestStepMs = 0;
  int64_t steps = 0;
  bool allValid = false;
  // Line idle, ms: from a request's end to its answer (the drive's turn),
  // and from an answer's end to the next request (the program's).
  std::vector<double> driveIdleMs, programIdleMs;
  std::vector<std::string> sent;  // the requests as the log shows them
  double bareMs = -1;             // the same from a bare line client
};

class TPacedVariables : public TPacedDrive<vartest::VariableDrive> {
 public:
  // The line is quiet once the kit's own login is done, so no thread calls
  // the loop's wake hook while it is set.
  TPacedVariables() : TPacedDrive(kBaud) {}

  // A section of count variables from the first free address on, then one
  // update that reads them all.
  bool Measure(int count, TFigures& figures) {
    figures.count = count;
    const std::string name = "Bench" + std::to_string(count);
    std::vector<TVarItem*> vars;
    uint32_t address = kFirstAddress;
    const bool made = Turn([&] {
      TDirItem& dir = Vars().CreateDir(name);
      for (int i = 0; i < count; ++i) {
        TVarItem& var = dir.CreateVar("V" + std::to_string(i), kTypes[i % std::size(kTypes)], true);
        var.SetAddress(address);
        address += static_cast<uint32_t>(var.DataSize());
        vars.push_back(&var);
      }
    });
    if (!made || static_cast<int>(vars.size()) != count || address - 1 > kLastAddress) {
      std::printf("the section of %d variables was not made in the free RAM%s%s\n", count,
                  shown.empty() ? "" : ": ", shown.empty() ? "" : shown.back().c_str());
      return false;
    }

    const std::string mark = "read " + std::to_string(count);
    sim.Control("mark " + mark);
    const uint64_t transfers = Vars().TransferCount();
    int64_t endUs = 0;
    if (!varClient.IsConnected()) varClient.Connect(Vars().Provider());
    varClient.OnServe = [&](TServiceClient& c) {
      Vars().BeginUpdate();
      for (TVarItem* var : vars) var->RequestRead();
      startUs_ = platform::NowUs();
      Vars().EndOfUpdate();
      c.Release();
    };
    startUs_ = 0;
    varClient.Request();
    const bool done = loop_.Run(
        [&] {
          if (endUs == 0 && Vars().TransferCount() == transfers + 1 && !Vars().Busy()) endUs = platform::NowUs();
          return endUs != 0;
        },
        kGiveUpUs);
    varClient.OnServe = nullptr;
    sim.Control("mark end " + mark);
    if (!done || startUs_ == 0) {
      std::printf("the read of %d variables did not end within %lld s\n", count,
                  static_cast<long long>(kGiveUpUs / 1'000'000));
      return false;
    }
    figures.actualMs = static_cast<double>(endUs - startUs_) / 1000.0;
    figures.longestStepMs = static_cast<double>(loop_.LongestUs()) / 1000.0;
    figures.steps = loop_.Steps();
    figures.allValid = true;
    for (TVarItem* var : vars) figures.allValid = figures.allValid && var->Has(varflags::kValid);
    Bound(mark, figures);
    return Settle();
  }

 private:
  // The frames between the marks: the requests and their answers.
  void Bound(const std::string& mark, TFigures& figures) const {
    bool inside = false;
    bench::TLineTime line(kBaud);
    const std::vector<bench::TFrameLogLine> log = bench::ReadFrameLog(sim.LogPath());
    for (const bench::TFrameLogLine& l : log) {
      if (l.tag == "MARK") inside = l.text == mark;
      if (!inside || (l.tag != "RX" && l.tag != "TX")) continue;
      line.Add(l);
      if (l.tag == "RX") {
        if (!l.body.empty() && l.body[0] == "30") ++figures.requests;
        figures.sent.push_back(l.text);
      }
    }
    figures.boundMs = line.boundMs;
    figures.driveIdleMs = line.driveIdleMs;
    figures.programIdleMs = line.programIdleMs;
  }

  bench::TTimedMainLoop loop_{mainScheduler};
  int64_t startUs_ = 0;
};

int Run() {
  TPacedVariables drive;
  if (!drive.Start(TVariableService::kServiceName)) return 1;
  std::vector<TFigures> all;
  for (int count : {50, 250}) {
    TFigures figures;
    if (!drive.Measure(count, figures)) {
      drive.End();
      return 1;
    }
    all.push_back(figures);
  }
  drive.End();
  for (TFigures& f : all)
    f.bareMs = bench::BareClientMs(f.sent, {"--image", std::string(DV_PROGRAM_DATA_DIR) + "/drivesim.img", "--baud",
                                            std::to_string(kBaud)});

  bool met = true;
  std::printf("variables: one \"read all\" update at %d baud, user variables of mixed sizes from 0x%04X\n", kBaud,
              kFirstAddress);
  for (TFigures& f : all) {
    const double ratio = f.boundMs / f.actualMs;
    const bool ratioMet = ratio >= kRatioGoal && f.requests == f.count && f.allValid;
    const bool stallMet = f.longestStepMs < kStallGoalMs;
    met = met && ratioMet && stallMet;
    std::printf("  %d variables: %d block reads on the line%s\n", f.count, f.requests,
                f.allValid ? "" : " (some variables were not read: the figures are off)");
    std::printf("    EndOfUpdate to the transfer's end: %.1f ms; line bound (requests and answers): %.1f ms\n",
                f.actualMs, f.boundMs);
    const bench::Summary drive = bench::Summarize(f.driveIdleMs);
    const bench::Summary program = bench::Summarize(f.programIdleMs);
    std::printf("    line idle, ms: the drive's turn median %.3f  max %.3f; the program's turn median %.3f  p90 %.3f  "
                "max %.3f\n",
                drive.median, drive.max, program.median, program.p90, program.max);
    std::printf("    the same reads from a bare line client: %.1f ms, bound/actual %.3f\n", f.bareMs,
                f.boundMs / f.bareMs);
    std::printf("    ratio bound/actual: %.3f  (goal >= %.2f)  %s\n", ratio, kRatioGoal, bench::Verdict(ratioMet));
    std::printf("    longest main-loop step: %.2f ms of %lld steps  (goal < %.0f ms)  %s\n", f.longestStepMs,
                static_cast<long long>(f.steps), kStallGoalMs, bench::Verdict(stallMet));
  }
  return met ? 0 : 1;
}

}  // namespace

int main() {
  const int status = Run();
  TMxTimerQueue::Instance().Shutdown();
  return status;
}
