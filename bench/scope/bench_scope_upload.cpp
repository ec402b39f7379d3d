// The upload of one recording, 4 channels of 8,192 32-bit samples, from the
// simulated drive with the line paced at 38400 baud. The upload is timed on
// the program's clock from the valid-count answer (the views' lock taken) to
// the "data uploaded" run event, and set against the line's own bound for it:
// every byte of every frame on the line from the first block read to the
// answer of the last (requests, answers, and the status polls between them),
// as the simulator's frame log shows them, 10 bit times each.
//
// The device runs on a main loop built like the headless program's (step
// the scheduler while a task is ready, else sleep until the scheduler's wake
// hook); its longest single step during the upload is the longest the
// program's windows would stall.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "FrameLog.h"
#include "PacedDrive.h"
#include "Stats.h"
#include "TimedMainLoop.h"
#include "platform/Clock.h"
#include "runtime/MxTimer.h"
#include "tests/scope/ScopeSimKit.h"

namespace {

constexpr int kBaud = 38400;
constexpr double kRatioGoal = 0.95;
constexpr double kStallGoalMs = 50;
constexpr int64_t kGiveUpUs = 180'000'000;
constexpr int kSamples = 8192;
constexpr int kChannels = 4;
// The drive's 32-bit ramp, then the engineer's RAM.
constexpr uint32_t kAddresses[kChannels] = {0x0108, 0x1000, 0x1004, 0x1008};

struct TFigures {
  double actualMs = 0;
  double boundMs = 0;
  size_t wireBytes = 0;
  int reads = 0;        // block reads on the line
  int otherFrames = 0;  // requests of anything else meanwhile
  size_t blockBytes = 0;
  double longestStepMs = 0;
  int64_t steps = 0;
  bool complete = false;
  // Line idle, ms: from a request's end to its answer (the drive's turn),
  // and from an answer's end to the next request (the program's).
  std::vector<double> driveIdleMs, programIdleMs;
};

class TPacedRecorder : public TPacedDrive<scopetest::ScopeDrive> {
 public:
  // The line is quiet once the kit's own login is done, so no thread calls
  // the loop's wake hook while it is set.
  TPacedRecorder() : TPacedDrive(kBaud) {}

  bool Measure(TFigures& figures) {
    const bool made = Turn([&] {
      TDirItem& dir = Vars().CreateDir("Bench");
      for (int c = 0; c < kChannels; ++c)
        dir.CreateVar("C" + std::to_string(c), "SInt32", true).SetAddress(kAddresses[c]);
    });
    if (!made) {
      std::printf("the bench variables were not made\n");
      return false;
    }
    TOsciClient& client = AddRecording("Upload",
                                       "/NrOfSamples " + std::to_string(kSamples) + " /RecTime " +
                                           std::to_string((kSamples - 1) * Osci().BasePeriod()),
                                       {"C0", "C1", "C2", "C3"});
    if (Osci().MaxSamples() < kSamples) {
      std::printf("the drive records at most %d samples\n", Osci().MaxSamples());
      return false;
    }
    int64_t lockUs = 0, doneUs = 0;
    client.OnRunEvent = [&](TOsciClient&, uint8_t event) {
      events.push_back(event);
      if (event != TOsciClient::reStarted && doneUs == 0) doneUs = platform::NowUs();
    };
    sim.Control("mark upload");
    client.StartRecording();
    // Only the steps while the views' lock is held count: the upload.
    const bool done = loop_.Run(
        [&] {
          if (lockUs == 0 && Osci().Provider().UpdateCount() > 0) lockUs = platform::NowUs();
          return doneUs != 0;
        },
        kGiveUpUs, [&] { return Osci().Provider().UpdateCount() > 0; });
    sim.Control("mark end upload");
    if (!done || lockUs == 0 || events.back() != TOsciClient::reUploaded) {
      std::printf("the recording did not upload%s%s\n", shown.empty() ? "" : ": ",
                  shown.empty() ? "" : shown.back().c_str());
      return false;
    }
    figures.actualMs = static_cast<double>(doneUs - lockUs) / 1000.0;
    figures.longestStepMs = static_cast<double>(loop_.LongestUs()) / 1000.0;
    figures.steps = loop_.Steps();
    figures.complete = true;
    for (int c = 0; c < kChannels; ++c) figures.complete = figures.complete && client.Channels[c].Count() == kSamples;
    Bound(figures);
    return true;
  }

 private:
  // Every frame from the first block read's request to the last one's
  // answer.
  void Bound(TFigures& figures) const {
    const std::vector<bench::TFrameLogLine> log = bench::ReadFrameLog(sim.LogPath());
    bool inside = false;
    size_t first = log.size(), last = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      const bench::TFrameLogLine& l = log[i];
      if (l.tag == "MARK") inside = l.text == "upload";
      if (!inside || l.body.empty() || l.body[0] != "30") continue;
      if (l.tag == "RX") first = std::min(first, i);
      if (l.tag == "TX") last = i;
    }
    bench::TLineTime line(kBaud);
    for (size_t i = first; i <= last && i < log.size(); ++i) {
      const bench::TFrameLogLine& l = log[i];
      if (l.tag != "RX" && l.tag != "TX") continue;
      line.Add(l);
      if (l.tag == "RX") {
        ++(l.body[0] == "30" ? figures.reads : figures.otherFrames);
      } else if (l.body[0] == "30") {
        figures.blockBytes = std::max(figures.blockBytes, l.body.size() - 2);
      }
    }
    figures.boundMs = line.boundMs;
    figures.wireBytes = line.wireBytes;
    figures.driveIdleMs = line.driveIdleMs;
    figures.programIdleMs = line.programIdleMs;
  }

  bench::TTimedMainLoop loop_{mainScheduler};
};

int Run() {
  TPacedRecorder drive;
  if (!drive.Start(TOsciService::kServiceName)) return 1;
  TFigures f;
  const bool measured = drive.Measure(f);
  drive.End();
  if (!measured) return 1;

  const double ratio = f.boundMs / f.actualMs;
  const bool ratioMet = ratio >= kRatioGoal && f.complete;
  const bool stallMet = f.longestStepMs < kStallGoalMs;
  std::printf("oscilloscope: upload of %d channels x %d 32-bit samples at %d baud\n", kChannels, kSamples, kBaud);
  std::printf("  %d block reads of up to %zu bytes, %d other requests meanwhile, %zu bytes on the wire%s\n", f.reads,
              f.blockBytes, f.otherFrames, f.wireBytes,
              f.complete ? "" : " (some samples missing: the figures are off)");
  std::printf("  lock taken to data uploaded: %.1f ms; line bound (both directions): %.1f ms\n", f.actualMs, f.boundMs);
  const bench::Summary driveTurn = bench::Summarize(f.driveIdleMs);
  const bench::Summary programTurn = bench::Summarize(f.programIdleMs);
  std::printf("  line idle, ms: the drive's turn median %.3f  max %.3f; the program's turn median %.3f  p90 %.3f  "
              "max %.3f\n",
              driveTurn.median, driveTurn.max, programTurn.median, programTurn.p90, programTurn.max);
  std::printf("  ratio bound/actual: %.3f  (goal >= %.2f)  %s\n", ratio, kRatioGoal, bench::Verdict(ratioMet));
  std::printf("  longest main-loop step in the upload: %.2f ms of %lld steps  (goal < %.0f ms)  %s\n",
              f.longestStepMs, static_cast<long long>(f.steps), kStallGoalMs, bench::Verdict(stallMet));
  return ratioMet && stallMet ? 0 : 1;
}

}  // namespace

int main() {
  const int status = Run();
  TMxTimerQueue::Instance().Shutdown();
  return status;
}
