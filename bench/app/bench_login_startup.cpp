// Time from starting the program to a logged-in drive in its module tree:
// the windowed program beside this binary (Qt's offscreen platform), with the
// configuration whose automatic login reaches the unpaced simulator on COM1
// (what "make run" does). The program is asked to copy its debug log to
// stderr; the run ends at the line the device writes when its services have
// started, and the tree shows the device from there on. Goal: at most 1 s.
// Argument: the number of runs (default 5).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Stats.h"
#include "platform/Clock.h"
#include "platform/ProgramPath.h"

namespace {

constexpr double kGoalMs = 1000;
constexpr int kGiveUpMs = 20000;
constexpr const char* kStartedLine = "***INFO: Device Box1 started";

// Milliseconds from spawning the program to the line on its stderr, or a
// negative value when it did not come (the reason printed).
double OneRun(const std::string& program, const std::string& link) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const int64_t start = platform::NowUs();
  std::string error;
  const pid_t pid = bench::Spawn(program, {"-NoAuto", "-INIFile:Simulator.ini"},
                                 {"QT_QPA_PLATFORM=offscreen", "DRAVONETH_PORTMAP=COM1=" + link,
                                  "DRAVONETH_DEBUG_STDERR=1"},
                                 error, pipeFds[1]);
  close(pipeFds[1]);
  if (pid < 0) {
    std::printf("  %s\n", error.c_str());
    close(pipeFds[0]);
    return -1;
  }
  std::string output;
  double elapsedMs = -1;
  while (elapsedMs < 0) {
    const int64_t waited = (platform::NowUs() - start) / 1000;
    if (waited > kGiveUpMs) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(kGiveUpMs - waited)) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the program ended
    output.append(buffer, static_cast<size_t>(n));
    if (output.find(kStartedLine) != std::string::npos)
      elapsedMs = static_cast<double>(platform::NowUs() - start) / 1000.0;
  }
  bool ended = false;
  const std::string ending = bench::Terminate(pid, 10000, ended);
  close(pipeFds[0]);
  if (elapsedMs < 0) {
    std::printf("  no login within %d s (%s); the program wrote:\n%s\n", kGiveUpMs / 1000, ending.c_str(),
                output.c_str());
  } else if (!ended) {
    std::printf("  %s\n", ending.c_str());
  }
  return elapsedMs;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  if (runs <= 0) {
    std::fprintf(stderr, "usage: %s [runs > 0]\n", argv[0]);
    return 2;
  }
  const std::string binDir = platform::ProgramDirOf(platform::ExecutablePath());
  const std::string program = binDir + "dravoneth";
  if (access(program.c_str(), X_OK) != 0) {
    std::printf("start-up to logged-in tree: no program at %s\n", program.c_str());
    return 1;
  }
  char scratch[] = "/tmp/dv-bench-login-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const pid_t sim = bench::StartSimulator(binDir, scratch);
  if (sim < 0) {
    std::printf("start-up to logged-in tree: the simulator did not start\n");
    std::filesystem::remove_all(scratch);
    return 1;
  }
  std::vector<double> samples;
  bool ok = true;
  for (int i = 0; i < runs; ++i) {
    const double ms = OneRun(program, std::string(scratch) + "/link");
    if (ms < 0) {
      ok = false;
      break;
    }
    std::printf("  run %d: %.0f ms\n", i + 1, ms);
    samples.push_back(ms);
  }
  bool simEnded = false;
  bench::Terminate(sim, 5000, simEnded);
  std::filesystem::remove_all(scratch);
  if (!ok) return 1;
  const bench::Summary s = bench::Summarize(samples);
  std::printf("start-up to logged-in tree (Qt offscreen, unpaced simulator), %d runs: median %.0f ms, max %.0f ms"
              "  (goal <= %.0f ms)  %s\n",
              runs, s.median, s.max, kGoalMs, bench::Verdict(s.max <= kGoalMs));
  return s.max <= kGoalMs ? 0 : 1;
}
