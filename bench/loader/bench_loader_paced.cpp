// Loading 64 KiB of an Intel HEX file into the simulated drive's flash
// through the loader demo, with the line paced at 38400 baud. The load is
// timed on the program's clock from Load to the end of the client's turn
// and set against the line's own bound for it: every byte of every frame
// on the line in that time (the block writes and their answers, and the
// status polls between them), as the simulator's frame log shows them, 10
// bit times each. The drive's own programming time is not the program's:
// the simulator answers flash block writes at once here.
//
// The device runs on a main loop built like the headless program's; its
// longest single step during the load is the longest the windows would
// stall.
#include <cstdio>
#include <string>

#include "FrameLog.h"
#include "Stats.h"
#include "TimedMainLoop.h"
#include "platform/Clock.h"
#include "runtime/MxTimer.h"
#include "tests/loader/LoaderSimKit.h"

namespace {

constexpr int kBaud = 38400;
constexpr double kRatioGoal = 0.95;
constexpr uint32_t kBytes = 64 * 1024;
constexpr int64_t kGiveUpUs = 120'000'000;

// The loader kit's device, logged in by its SetUp, on a line paced at the
// baud rate.
class TPacedLoader : public loadertest::LoaderDrive {
 public:
  TPacedLoader() : LoaderDrive({"--baud", std::to_string(kBaud)}) {}
  void TestBody() override {}

  bool Start() {
    SetUp();
    if (!sim.Ready() || manager == nullptr || !manager->HasDevice("Box1") ||
        Loader().State() != ssStarted || !demo.IsConnected()) {
      std::printf("the simulator or the device did not start: %s\n", sim.Stderr().c_str());
      return false;
    }
    return true;
  }
  void End() { TearDown(); }

  bool Measure(double& actualMs, double& boundMs, size_t& wireBytes, int& writes, double& longestMs) {
    sim.Control("option pending.32=0");
    const std::vector<uint8_t> bytes = loadertest::Pattern(kBytes, 11);
    const std::string path = WriteFile("bench.h86", loadertest::UpperAddress(3) +
                                                        loadertest::DataRecords(0x0000, bytes) + loadertest::EndRecord());
    sim.Control("mark load");
    const int64_t start = platform::NowUs();
    if (!demo.Load(path)) return false;
    const bool done = loop_.Run(
        [&] { return demo.Outcome() != TLoaderDemo::loNone && Loader().WorkState() == TLoaderService::wsIdle; },
        kGiveUpUs);
    actualMs = static_cast<double>(platform::NowUs() - start) / 1000.0;
    sim.Control("mark end load");
    longestMs = static_cast<double>(loop_.LongestUs()) / 1000.0;
    if (!done || demo.Outcome() != TLoaderDemo::loLoaded) {
      std::printf("the load did not go through\n");
      return false;
    }
    if (Peek(0x030000, 16) != Hex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16))) {
      std::printf("the flash does not hold the file\n");
      return false;
    }
    const auto log = bench::ReadFrameLog(sim.LogPath());
    bench::TLineTime line(kBaud);
    bool inside = false;
    for (const bench::TFrameLogLine& l : log) {
      if (l.tag == "MARK") inside = l.text == "load";
      if (!inside || (l.tag != "RX" && l.tag != "TX")) continue;
      line.Add(l);
      if (l.tag == "RX" && !l.body.empty() && l.body[0] == "32") ++writes;
    }
    boundMs = line.boundMs;
    wireBytes = line.wireBytes;
    return true;
  }

 private:
  bench::TTimedMainLoop loop_{mainScheduler};
};

int Run() {
  TPacedLoader drive;
  if (!drive.Start()) return 1;
  double actualMs = 0, boundMs = 0, longestMs = 0;
  size_t wireBytes = 0;
  int writes = 0;
  const bool measured = drive.Measure(actualMs, boundMs, wireBytes, writes, longestMs);
  drive.End();
  if (!measured) return 1;
  const double ratio = boundMs / actualMs;
  const bool met = ratio >= kRatioGoal;
  std::printf("loader: %u bytes of an Intel HEX file into flash at %d baud\n", kBytes, kBaud);
  std::printf("  %d flash block writes, %zu bytes on the wire; Load to the end of the turn: %.1f ms; line bound: %.1f ms\n",
              writes, wireBytes, actualMs, boundMs);
  std::printf("  ratio bound/actual: %.3f  (goal >= %.2f)  %s\n", ratio, kRatioGoal, bench::Verdict(met));
  std::printf("  longest main-loop step in the load: %.2f ms\n", longestMs);
  return met ? 0 : 1;
}

}  // namespace

int main() {
  const int status = Run();
  TMxTimerQueue::Instance().Shutdown();
  return status;
}
