// The worst visibility update the service allows: a tree of 3,000
// parameters and 60 flags made so that every pass uncovers one more step
// of a chain and the update settles only in its twentieth and last pass.
// Step k is a class directory shown by the calculated flag C(k-1); in it a
// true Bool16 sets the flag B(k), and C(k) = C(k-1) & B(k) shows the next
// step, while H(k) = !C(k) hides half of the step's parameters again. So
// pass k changes B(k), C(k) and H(k), and pass 19 finds nothing new. The
// description is made here, built into the service of an Offline device;
// each update starts from cleared flags, so every run does all the passes.
// Goal: one update under 50 ms.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "OfflineParameterDevice.h"
#include "Stats.h"
#include "params/BoolParameters.h"
#include "params/DriveValue.h"
#include "platform/AsciiText.h"
#include "runtime/MxTimer.h"
#include "script/ObjectText.h"
#include "script/SLRef.h"

namespace {

constexpr int kParameters = 3000;
constexpr int kSteps = TParameterService::kMaxVisibilityPasses - 1;  // the last pass only confirms
constexpr int kGroups = 15;         // directories per step
constexpr int kGroupMembers = 9;    // values per directory
constexpr int kRuns = 25;
constexpr double kGoalMs = 50;

using Keys = std::map<std::string, std::string, platform::AsciiLess>;

// One record in object text: its type dictionary holds the values as its
// defaults too, and the value array follows the type's sorted names.
std::string Record(const std::string& kind, const Keys& overrides) {
  Keys keys = {{"Name", "''"},     {"Level", "1"},      {"Caption", "''"},    {"Permission", "51"},
               {"AppFlags", "0"},  {"HelpIndex", "0"},  {"AddrUsage", "11"},  {"DisplayMode", "''"},
               {"UseVFlag", "''"}, {"UPID", "-1"},      {"UUID", "1"},        {"RomAddress", "0"},
               {"RamAddress", "0"}, {"RomBitAddr", "0"}, {"RamBitAddr", "0"}, {"MinValue", "0"},
               {"MaxValue", "65535"}, {"DefValue", "0"}, {"SetVFlag", "[A ]"}};
  for (const auto& [key, value] : overrides) keys[key] = value;
  std::string type = "[D:" + kind, values = "[A";
  for (const auto& [key, value] : keys) {
    type += " /" + key + " " + value;
    values += " " + value;
  }
  return "[R " + type + " ] " + values + " ] ]";
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }
std::string Flag(const char* kind, int k) { return kind + std::to_string(k); }

// The module description with `steps` steps of the chain, padded to kParameters.
std::string Description(int steps) {
  std::string flags, records;
  int count = 0, upid = 0x1000;
  const auto add = [&](const std::string& kind, const std::string& name, int level, const std::string& flag,
                       const Keys& more = {}) {
    Keys keys = more;
    keys["Name"] = Quote(name);
    keys["Caption"] = Quote(name);
    keys["Level"] = std::to_string(level);
    keys["UseVFlag"] = Quote(flag);
    if (kind != "ClassDir" && kind != "Directory") keys["UPID"] = std::to_string(upid++);
    records += Record(kind, keys) + " ";
    ++count;
  };
  for (int k = 0; k < steps; ++k) {
    flags += "[D /Type 'B' /Name '" + Flag("B", k) + "' ] ";
    const std::string c = k == 0 ? Quote(Flag("B", 0)) : Quote(Flag("C", k - 1)) + " " + Quote(Flag("B", k)) + " '&'";
    flags += "[D /Type 'C' /Name '" + Flag("C", k) + "' /Equation [A " + c + " ] ] ";
    flags += "[D /Type 'C' /Name '" + Flag("H", k) + "' /Equation [A '" + Flag("C", k) + "' '!' ] ] ";
    add("ClassDir", "Step" + std::to_string(k), 1, k == 0 ? "" : Flag("C", k - 1));
    add("Bool16", "Drive" + std::to_string(k), 2, "", {{"SetVFlag", "[A '" + Flag("B", k) + "' ]"}});
    for (int g = 0; g < kGroups; ++g) {
      const std::string group = "S" + std::to_string(k) + "G" + std::to_string(g);
      add("Directory", group, 2, g % 2 == 0 ? Flag("H", k) : "");
      for (int m = 0; m < kGroupMembers; ++m)
        add(m % 3 == 0 ? "Bool16" : "UInt16", group + "V" + std::to_string(m), 3, m % 2 == 0 ? Flag("C", k) : "");
    }
  }
  // Three flags over the end of the chain, with all three operators, bring the count to 60.
  const std::string last = Flag("C", steps - 1);
  flags += "[D /Type 'C' /Name 'E0' /Equation [A '" + last + "' 'H0' '#' ] ] ";
  flags += "[D /Type 'C' /Name 'E1' /Equation [A 'B1' '" + last + "' '&' '!' ] ] ";
  flags += "[D /Type 'C' /Name 'E2' /Equation [A 'E0' 'E1' '&' ] ] ";
  add("ClassDir", "Tail", 1, "E0");
  for (int i = 0; count < kParameters; ++i) add("UInt16", "TailV" + std::to_string(i), 2, "E" + std::to_string(i % 3));
  return "[D /VisibilityFlags [A " + flags + "] /ParameterArray [A " + records + "] ]";
}

// Builds the chain of that many steps in the device's service, every
// driver true as if read from the drive; false with the reason printed.
bool Build(TOfflineParameterDevice& device, int steps) {
  if (!device.Started()) {
    std::printf("the Offline device did not start\n");
    return false;
  }
  TSLRef<TSLObject> parsed(TSLObjectText().TextToObject(Description(steps)));
  auto* description = dynamic_cast<TSLDictionary*>(parsed.get());
  TParameterService& params = device.Params();
  params.BuildTree({{"VISBENCH_T_V1S0", description}});
  if (!device.Shown().empty()) {
    std::printf("building the tree showed: %s\n", device.Shown().front().c_str());
    return false;
  }
  for (TParameter* p : params.Parameters())
    if (p->Has(paramflags::kDrivesVisibility)) {
      p->DriveValue()->New = 1;
      p->Commit();
    }
  return true;
}

int VisibleDrivers(const TParameterService& params) {
  int visible = 0;
  for (TParameter* p : params.Parameters()) visible += p->Has(paramflags::kDrivesVisibility) && p->IsVisible();
  return visible;
}

// The message "Visibility update needs to many recursions!" when a chain
// of that many steps needs more passes than there are, else "".
std::string Refusal(const std::string& dir, int steps) {
  TOfflineParameterDevice device(dir);
  if (!Build(device, steps)) return "";
  try {
    device.Params().UpdateVisibility();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

int Measure(const std::string& dir) {
  std::vector<double> ms;
  int parameters = 0, flags = 0, passes = 0, visible = 0;
  {
    TOfflineParameterDevice device(dir);
    if (!Build(device, kSteps)) return 1;
    TParameterService& params = device.Params();
    for (int i = 0; i < kRuns; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      params.UpdateVisibility();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    parameters = params.ParameterCount() - 1;  // without the root
    flags = params.Visibility().Count();
    // Pass k uncovered driver k; the pass after the last one changed nothing.
    passes = VisibleDrivers(params) + 1;
    for (TParameter* p : params.Parameters()) visible += p->IsVisible();
  }
  // One step more needs a 21st pass, which the service refuses: the chain
  // above took every pass there is.
  const std::string longer = Refusal(dir, kSteps + 1);

  const bench::Summary s = bench::Summarize(ms);
  std::printf("visibility update, %d parameters, %d flags, %d runs: %d passes, %d parameters visible "
              "(a chain one step longer: \"%s\")\n",
              parameters, flags, kRuns, passes, visible, longer.c_str());
  std::printf("  one update: median %.2f ms, max %.2f ms  (goal < %.0f ms)  %s\n", s.median, s.max, kGoalMs,
              bench::Verdict(s.max < kGoalMs));
  const bool shaped = passes == TParameterService::kMaxVisibilityPasses && !longer.empty();
  if (!shaped) std::printf("WRONG: the tree did not take every pass\n");
  return shaped && s.max < kGoalMs ? 0 : 1;
}

}  // namespace

int main() {
  const int status = Measure(std::filesystem::temp_directory_path());
  TMxTimerQueue::Instance().Shutdown();
  return status;
}
