// drivesim: one simulated drive on a pseudo-terminal.
// stdout carries exactly two lines, the slave path and "ready"; everything
// else goes to stderr. Exit 0 after SIGTERM, SIGINT or `quit`; 1 when the
// image or the start-up fails; 2 on a usage error.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <iostream>

#include "CommandLine.h"
#include "DriveImage.h"
#include "Simulator.h"

namespace {

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  std::string s(path);
  const auto slash = s.rfind('/');
  return slash == std::string::npos ? "." : s.substr(0, slash);
}

drivesim::DriveImage LoadImage(const std::string& requested) {
  if (!requested.empty()) return drivesim::ParseImageFile(requested);
  const std::string beside = ExecutableDirectory() + "/drivesim.img";
  if (::access(beside.c_str(), F_OK) == 0) return drivesim::ParseImageFile(beside);
  return drivesim::BuiltInImage();
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = drivesim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "drivesim: " << parsed.error << "\n" << drivesim::Usage() << "\n";
    return 2;
  }
  const drivesim::CommandLine& cl = parsed.options;

  // Termination arrives through the poll loop, never as an asynchronous handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd < 0) {
    std::perror("drivesim: signalfd");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);

  try {
    const drivesim::DriveImage image = LoadImage(cl.image);
    drivesim::SimulatorConfig config;
    config.link = cl.link;
    config.baud = cl.baud;
    config.tp1 = cl.tp1;
    config.controlPath = cl.control;
    config.logPath = cl.log;
    config.seed = cl.seed;
    drivesim::Simulator simulator(config, image);

    if (const std::string error = simulator.Start(); !error.empty()) {
      std::cerr << "drivesim: " << error << "\n";
      simulator.Shutdown();
      return 1;
    }
    std::cout << simulator.SlavePath() << "\nready\n" << std::flush;
    const int status = simulator.Run(signalFd);
    simulator.Shutdown();
    return status;
  } catch (const drivesim::ImageError& e) {
    std::cerr << "drivesim: " << e.what() << "\n";
    return 1;
  }
}
