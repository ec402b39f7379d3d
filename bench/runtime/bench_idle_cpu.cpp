// CPU use of the idle program, once in its headless loop and once in its Qt
// loop: an idle program must sleep in the kernel, not poll. Runs the program
// beside this binary, lets it start, samples utime + stime from /proc over
// the stretch (argument: seconds, default 10), then ends it with SIGTERM.
// A third run logs in to the simulator beside it (the configuration "make
// run" uses) and measures the program while its status service polls the
// drive every 500 ms.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "platform/Clock.h"
#include "platform/ProgramPath.h"

namespace {

constexpr int kStartUpMs = 1000;
constexpr int kExitWaitMs = 10000;

struct Loop {
  const char* label;
  std::vector<std::string> args;
  bool offscreen;  // Qt without a display
  double goalPercent;
  std::string portMap = {};  // DRAVONETH_PORTMAP, when the drive is there
  int startUpMs = kStartUpMs;
};

// utime + stime in clock ticks, all threads; -1 once the process is gone.
long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // The command name may hold spaces; the fields after it start at field 3.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string skip;
  for (int field = 3; field < 14; ++field) rest >> skip;
  long long utime = 0, stime = 0;
  if (!(rest >> utime >> stime)) return -1;
  return utime + stime;
}

pid_t Launch(const std::string& program, const Loop& loop) {
  std::vector<std::string> env;
  if (loop.offscreen) env.emplace_back("QT_QPA_PLATFORM=offscreen");
  if (!loop.portMap.empty()) env.emplace_back("DRAVONETH_PORTMAP=" + loop.portMap);
  std::string error;
  const pid_t pid = bench::Spawn(program, loop.args, env, error);
  if (pid < 0) std::printf("idle CPU, %s: %s\n", loop.label, error.c_str());
  return pid;
}

// False when the program could not be measured or would not end on SIGTERM.
bool Measure(const std::string& program, const Loop& loop, double seconds) {
  const pid_t pid = Launch(program, loop);
  if (pid < 0) return false;
  int status = 0;
  if (bench::Reap(pid, loop.startUpMs, status)) {
    std::printf("idle CPU, %s: the program ended during start-up (%s)\n", loop.label,
                bench::StatusText(status).c_str());
    return false;
  }
  const long long ticksBefore = CpuTicks(pid);
  const int64_t start = platform::NowUs();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long long ticksAfter = CpuTicks(pid);
  const double elapsed = static_cast<double>(platform::NowUs() - start) / 1e6;
  if (ticksBefore < 0 || ticksAfter < 0) {
    bench::Reap(pid, kExitWaitMs, status);
    std::printf("idle CPU, %s: the program ended while measured (%s)\n", loop.label,
                bench::StatusText(status).c_str());
    return false;
  }
  const double percent =
      100.0 * static_cast<double>(ticksAfter - ticksBefore) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;

  bool ended = false;
  const std::string ending = bench::Terminate(pid, kExitWaitMs, ended);
  std::printf("idle CPU, %s, over %.1f s: %.2f %%  (goal <= %.1f %%)  %s;  %s\n", loop.label, elapsed, percent,
              loop.goalPercent, percent <= loop.goalPercent ? "ok" : "MISSED", ending.c_str());
  return ended;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (!(seconds > 0)) {
    std::fprintf(stderr, "usage: %s [seconds > 0]\n", argv[0]);
    return 2;
  }
  const std::string program = platform::ProgramDirOf(platform::ExecutablePath()) + "dravoneth";
  if (access(program.c_str(), X_OK) != 0) {
    std::printf("idle CPU: no program at %s\n", program.c_str());
    return 1;
  }
  const Loop loops[] = {
      {"headless loop (SERVER -NoForm)", {"SERVER", "-NoForm"}, false, 0.5},
      {"Qt loop (SERVER, offscreen)", {"SERVER"}, true, 0.5},
  };
  bool ok = true;
  for (const Loop& loop : loops) ok &= Measure(program, loop, seconds);

  char scratch[] = "/tmp/dv-bench-idle-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const std::string binDir = platform::ProgramDirOf(platform::ExecutablePath());
  const pid_t sim = bench::StartSimulator(binDir, scratch);
  if (sim < 0) {
    std::printf("idle CPU, one device polled: the simulator did not start\n");
    ok = false;
  } else {
    // Logged in within the start-up time, then polled for the stretch.
    const Loop polled{"one device polled (Qt loop, offscreen)", {"-NoAuto", "-INIFile:Simulator.ini"}, true, 1.0,
                      "COM1=" + std::string(scratch) + "/link", 3000};
    ok &= Measure(program, polled, seconds);
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    // The status polls the drive saw: without them the figure means nothing.
    std::ifstream log(std::string(scratch) + "/frames.log");
    int polls = 0;
    for (std::string line; std::getline(log, line);) polls += line.find(" RX 03") != std::string::npos;
    std::printf("  status requests the drive answered meanwhile: %d\n", polls);
    ok &= polls > 0;
  }
  std::filesystem::remove_all(scratch);
  return ok ? 0 : 1;
}
