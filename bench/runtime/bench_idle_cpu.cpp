// CPU use of the idle program, once in its headless loop and once in its Qt
// loop: an idle program must sleep in the kernel, not poll. Runs the program
// beside this binary, lets it start, samples utime + stime from /proc over
// the stretch (argument: seconds, default 10), then ends it with SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/ProgramPath.h"

extern char** environ;

namespace {

constexpr double kGoalPercent = 0.5;
constexpr int kStartUpMs = 1000;
constexpr int kExitWaitMs = 10000;

struct Loop {
  const char* label;
  std::vector<std::string> args;
  bool offscreen;  // Qt without a display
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
    if (!loop.offscreen || std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
  if (loop.offscreen) env.emplace_back("QT_QPA_PLATFORM=offscreen");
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
  if (Reap(pid, kStartUpMs, status)) {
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
              kGoalPercent, percent <= kGoalPercent ? "ok" : "MISSED", ending.c_str());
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
      {"headless loop (SERVER -NoForm)", {"SERVER", "-NoForm"}, false},
      {"Qt loop (SERVER, offscreen)", {"SERVER"}, true},
  };
  bool ok = true;
  for (const Loop& loop : loops) ok &= Measure(program, loop, seconds);
  return ok ? 0 : 1;
}
