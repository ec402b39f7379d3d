// CPU use of the idle program, once in its headless loop and once in its Qt
// loop: an idle program must sleep in the kernel, not poll. Runs the program
// beside this binary, lets it start, samples utime + stime from /proc over
// the stretch (argument: seconds, default 10), then ends it with SIGTERM.
// A third run logs in to the simulator beside it (the configuration "make
// run" uses) and measures the program while its status service polls the
// drive every 500 ms.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

#include "platform/Clock.h"
#include "platform/ProgramPath.h"

extern char** environ;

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

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// True with the status once the child has ended; false if still running at the deadline.
bool Reap(pid_t pid, int timeoutMs, int& status) {
  const int64_t deadline = platform::NowMs() + timeoutMs;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    if (platform::NowMs() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

pid_t Launch(const std::string& program, const Loop& loop) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if ((!loop.offscreen || std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) &&
        (loop.portMap.empty() || std::strncmp(*e, "DRAVONETH_PORTMAP=", 18) != 0))
      env.emplace_back(*e);
  if (loop.offscreen) env.emplace_back("QT_QPA_PLATFORM=offscreen");
  if (!loop.portMap.empty()) env.emplace_back("DRAVONETH_PORTMAP=" + loop.portMap);
  std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (auto& a : loop.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Its own output would break into the figures; its errors stay visible.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::printf("idle CPU, %s: cannot start %s: %s\n", loop.label, program.c_str(), strerror(rc));
    return -1;
  }
  return pid;
}

// False when the program could not be measured or would not end on SIGTERM.
bool Measure(const std::string& program, const Loop& loop, double seconds) {
  const pid_t pid = Launch(program, loop);
  if (pid < 0) return false;
  int status = 0;
  if (Reap(pid, loop.startUpMs, status)) {
    std::printf("idle CPU, %s: the program ended during start-up (%s)\n", loop.label, StatusText(status).c_str());
    return false;
  }
  const long long ticksBefore = CpuTicks(pid);
  const int64_t start = platform::NowUs();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long long ticksAfter = CpuTicks(pid);
  const double elapsed = static_cast<double>(platform::NowUs() - start) / 1e6;
  if (ticksBefore < 0 || ticksAfter < 0) {
    Reap(pid, kExitWaitMs, status);
    std::printf("idle CPU, %s: the program ended while measured (%s)\n", loop.label, StatusText(status).c_str());
    return false;
  }
  const double percent =
      100.0 * static_cast<double>(ticksAfter - ticksBefore) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;

  kill(pid, SIGTERM);
  std::string ending;
  const bool ended = Reap(pid, kExitWaitMs, status);
  if (ended) {
    ending = "after SIGTERM: " + StatusText(status);
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ending = "did not end within " + std::to_string(kExitWaitMs / 1000) + " s of SIGTERM, killed";
  }
  std::printf("idle CPU, %s, over %.1f s: %.2f %%  (goal <= %.1f %%)  %s;  %s\n", loop.label, elapsed, percent,
              loop.goalPercent, percent <= loop.goalPercent ? "ok" : "MISSED", ending.c_str());
  return ended;
}

// The simulator on a pseudo-terminal in a scratch folder; its pid, or -1.
pid_t StartSimulator(const std::string& binDir, const std::string& scratch) {
  const std::string sim = binDir + "drivesim", link = scratch + "/link", out = scratch + "/drivesim.out";
  std::vector<std::string> args{sim, "--link", link, "--log", scratch + "/frames.log"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, sim.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  for (int i = 0; i < 200; ++i) {
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (text.find("ready\n") != std::string::npos) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return -1;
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
  const pid_t sim = StartSimulator(binDir, scratch);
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
