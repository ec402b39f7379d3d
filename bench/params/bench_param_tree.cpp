// Decoding and building a stress tree of about 20,000 parameters: at start
// partreegen (beside this binary) writes the drive's data with its repeat
// families ten times over into a scratch folder; then, on a fresh Offline
// device each run, (a) the module service reads the drive's .IN2 files
// through the storage manager (object text), as after a login, and (b) the
// parameter service builds its tree from those dictionaries, with the
// module tree's items. Goal: both together under 1 s.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "OfflineParameterDevice.h"
#include "Stats.h"
#include "platform/ProgramPath.h"
#include "runtime/MxTimer.h"
#include "talk/InfoNodeList.h"

namespace {

constexpr int kScale = 10;
constexpr int kRuns = 3;
constexpr double kGoalMs = 1000;

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// partreegen --scale into dir, its tables into dir/expected; the reason when it failed.
std::string Generate(const std::string& binDir, const std::string& dir) {
  std::string error;
  const pid_t pid = bench::Spawn(binDir + "partreegen",
                                 {"--scale", std::to_string(kScale), "--expected", dir + "/expected",
                                  std::string(DV_DRIVE_SOURCE), dir},
                                 {}, error);
  if (pid < 0) return error;
  int status = 0;
  if (!bench::Reap(pid, 120000, status)) {
    bool ended = false;
    return "partreegen " + bench::Terminate(pid, 1000, ended);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::string() : "partreegen: " + bench::StatusText(status);
}

// The drive's modules in the order of its information blocks, from the
// generator's table of them.
std::vector<TInfoNodeItem> DriveModules(const std::string& table) {
  std::vector<TInfoNodeItem> nodes;
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    f.resize(8);
    if (f[1] != std::to_string(TModuleService::kModuleNode)) continue;
    nodes.push_back(modtest::Node(TModuleService::kModuleNode, f[3], f[4], static_cast<uint16_t>(std::stoi(f[5])),
                                  static_cast<uint16_t>(std::stoi(f[6])), f[7]));
  }
  return nodes;
}

struct TRun {
  double decodeMs = 0, buildMs = 0;
  int parameters = 0;
  std::string error;
};

TRun OneRun(const std::string& dir, const std::vector<TInfoNodeItem>& nodes) {
  TRun run;
  TOfflineParameterDevice device(dir);
  if (!device.Started()) {
    run.error = "the Offline device did not start";
    return run;
  }
  TModuleService& modules = device.Modules();
  const auto t0 = Clock::now();
  modules.ModulesRead(nodes);
  const auto t1 = Clock::now();
  if (modules.State() != ssStarted || modules.ModuleCount() != static_cast<int>(nodes.size())) {
    run.error = "the module service did not load the .IN2 files";
    return run;
  }
  std::vector<std::pair<std::string, const TSLDictionary*>> descriptions;
  for (int i = 0; i < modules.ModuleCount(); ++i)
    descriptions.emplace_back(modules.ModuleAt(i).FullName, modules.ModuleAt(i).Data.get());
  const auto t2 = Clock::now();
  device.Params().BuildTree(descriptions);
  const auto t3 = Clock::now();
  if (!device.Shown().empty()) run.error = "building the tree showed: " + device.Shown().front();
  run.decodeMs = Ms(t1 - t0);
  run.buildMs = Ms(t3 - t2);
  run.parameters = device.Params().ParameterCount() - 1;  // without the root
  return run;
}

int Measure(const std::string& dir) {
  const std::string binDir = platform::ProgramDirOf(platform::ExecutablePath());
  const auto g0 = Clock::now();
  if (const std::string error = Generate(binDir, dir); !error.empty()) {
    std::printf("stress tree: %s\n", error.c_str());
    return 1;
  }
  const double generateMs = Ms(Clock::now() - g0);
  const std::vector<TInfoNodeItem> nodes = DriveModules(dir + "/expected/modules.tsv");
  uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/ParTrees")) bytes += entry.file_size();

  std::vector<double> decode, build, total;
  int parameters = 0;
  for (int i = 0; i < kRuns; ++i) {
    const TRun run = OneRun(dir, nodes);
    if (!run.error.empty()) {
      std::printf("stress tree: %s\n", run.error.c_str());
      return 1;
    }
    decode.push_back(run.decodeMs);
    build.push_back(run.buildMs);
    total.push_back(run.decodeMs + run.buildMs);
    parameters = run.parameters;
  }
  const bench::Summary d = bench::Summarize(decode), b = bench::Summarize(build), t = bench::Summarize(total);
  std::printf("stress tree (partreegen --scale %d, %.0f ms to generate): %d parameters in %zu modules, "
              ".IN2 files %.1f MB, %d runs\n",
              kScale, generateMs, parameters, nodes.size(), static_cast<double>(bytes) / 1e6, kRuns);
  std::printf("  (a) decode the .IN2 files (storage manager, object text): median %.0f ms, max %.0f ms\n", d.median,
              d.max);
  std::printf("  (b) BuildTree:                                             median %.0f ms, max %.0f ms\n", b.median,
              b.max);
  std::printf("  decode + build: median %.0f ms, max %.0f ms  (goal < %.0f ms)  %s\n", t.median, t.max, kGoalMs,
              bench::Verdict(t.max < kGoalMs));
  return t.max < kGoalMs ? 0 : 1;
}

}  // namespace

int main() {
  char scratch[] = "/tmp/dv-bench-tree-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const int status = Measure(scratch);
  std::filesystem::remove_all(scratch);
  TMxTimerQueue::Instance().Shutdown();
  return status;
}
