#pragma once
// Child processes of the benchmarks that run the program, and the drive
// simulator, beside them: spawning with a changed environment, reaping with
// a deadline, ending with SIGTERM, the simulator on a pseudo-terminal in a
// scratch folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"

extern char** environ;

namespace bench {

inline std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// True with the status once the child has ended; false if still running at the deadline.
inline bool Reap(pid_t pid, int timeoutMs, int& status) {
  const int64_t deadline = platform::NowMs() + timeoutMs;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    if (platform::NowMs() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// SIGTERM, and SIGKILL when it has not ended after timeoutMs; how it ended.
// ended is false when it had to be killed.
inline std::string Terminate(pid_t pid, int timeoutMs, bool& ended) {
  kill(pid, SIGTERM);
  int status = 0;
  ended = Reap(pid, timeoutMs, status);
  if (ended) return "after SIGTERM: " + StatusText(status);
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return "did not end within " + std::to_string(timeoutMs / 1000) + " s of SIGTERM, killed";
}

// Starts program with args; each "NAME=value" of env replaces this
// process's NAME. stdout goes to /dev/null (its output would break into the
// figures); stderr goes to stderrFd when given, else stays this process's.
// The pid, or -1 with the reason in error.
inline pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, std::string& error, int stderrFd = -1) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const std::string& set : env)
      replaced = replaced || std::strncmp(*e, set.c_str(), set.find('=') + 1) == 0;
    if (!replaced) environment.emplace_back(*e);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
  for (auto& s : environment) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = "cannot start " + program + ": " + strerror(rc);
    return -1;
  }
  return pid;
}

// The simulator of binDir on a pseudo-terminal linked as scratch/link, its
// frame log scratch/frames.log; its pid once ready, or -1.
inline pid_t StartSimulator(const std::string& binDir, const std::string& scratch) {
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

}  // namespace bench
