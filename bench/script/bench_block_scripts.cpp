// 64 KiB written through the script class "BlockWriter" and read back
// through "BlockReader", by a script the program runs without windows,
// against the drive simulator pacing its line at 38400 baud. Each transfer
// is timed by the script itself (from the method call to the script going
// on) and set against the line's own time bound: every frame byte that
// crossed the line in both directions meanwhile, 10 bit times each, as the
// simulator's frame log shows them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Stats.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tests/e2e/ProcessKit.h"

namespace {

namespace fs = std::filesystem;
constexpr int kBaud = 38400;
constexpr int kBytes = 64 * 1024;
constexpr int kAddress = 0x100000;  // the recorder's RAM: 256 KiB in one region

// The frame log's lines between two marks ("TAG data", as the kit gives them).
struct TFrameLine {
  std::string tag;
  size_t bodyBytes;
};

std::vector<TFrameLine> FramesBetween(const std::vector<std::string>& log, const std::string& from,
                                      const std::string& to) {
  std::vector<TFrameLine> frames;
  bool inside = false;
  for (const std::string& line : log) {
    if (line.find("MARK " + from) != std::string::npos) inside = true;
    if (line.find("MARK " + to) != std::string::npos) break;
    std::istringstream in(line);
    TFrameLine f;
    in >> f.tag;
    if (!inside || (f.tag != "RX" && f.tag != "TX" && f.tag != "EV")) continue;
    std::string byte;
    f.bodyBytes = 0;
    while (in >> byte) ++f.bodyBytes;
    frames.push_back(f);
  }
  return frames;
}

// A5, length and checksum around every body, 10 bit times per byte.
double LineBoundMs(const std::vector<TFrameLine>& frames) {
  double bytes = 0;
  for (const TFrameLine& f : frames) bytes += 3.0 + static_cast<double>(f.bodyBytes);
  return bytes * 10.0 / kBaud * 1000.0;
}

}  // namespace

int main() {
  simtest::SimulatorProcess sim({"--baud", std::to_string(kBaud)});
  if (!sim.Ready()) {
    std::printf("simulator did not start: %s\n", sim.Stderr().c_str());
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("dv-bench-blocks-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "out.stx";
  // Before each transfer the script names its step in a file and waits for
  // a go-ahead file, so that this program can mark the frame log first.
  std::ofstream(dir / "job.sct")
      << "[B /d Device def 'PortName' 'COM1' 1 'Box1' 'Serial' d.CreateDevice\n"
         "/Hex '0123456789ABCDEF' def 13 [B /Hex Hex Hex add def ] repeat\n"
         "/w 'Box1' BlockWriter def /r 'Box1' BlockReader def /clk Timer def 100000000 clk.Start\n"
         "/Step [B /Name exch def 'file://" << (dir / "step").string() << "' Name saveobj\n"
         "  [B '" << (dir / "go").string() << "' fileexist [B exitloop ] if 5 wait ] loop\n"
         "  '" << (dir / "go").string() << "' deletefile pop ] def\n"
         "'write' Step /T0 clk.TicksToGo def " << kAddress << " Hex false w.WriteBlock /T1 clk.TicksToGo def\n"
         "'read' Step /T2 clk.TicksToGo def " << kAddress << " " << kBytes / 2 << " r.ReadBlock "
         "/T3 clk.TicksToGo def\n"
         "'done' Step\n"
         "'file://" << out.string() << "' T0 T1 sub T2 T3 sub w.GetResult r.GetResult "
         << kBytes << " r.GetHexData Hex eq 5 carr saveobj ]\n";
  ChildProgram program(DRAVONETH_BIN, {"-NoForm", "-NoAuto", "-Script:" + (dir / "job.sct").string()},
                       {"DRAVONETH_PORTMAP=COM1=" + sim.Link()});
  // Marks the log when the script reaches a step, then lets it go on.
  auto step = [&](const std::string& name) {
    const fs::path stepFile = dir / "step";
    for (int i = 0; i < 12000; ++i) {
      std::ifstream in(stepFile);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      if (text.find("'" + name + "'") != std::string::npos) {
        fs::remove(stepFile);
        sim.Control("mark " + name);
        std::ofstream(dir / "go") << "go";
        return true;
      }
      program.WaitForText("\n\x01", 5);  // drains its stderr meanwhile: a full pipe would stop it
    }
    return false;
  };
  const bool stepped = step("write") && step("read") && step("done");
  const int status = program.Wait(120000);
  std::ifstream in(out);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  if (!stepped || status != 0 || saved.empty()) {
    std::printf("the script did not run through (status %d): %s\n%s\n", status, saved.c_str(),
                program.Stderr().c_str());
    fs::remove_all(dir);
    return 1;
  }
  // "[A writeMs readMs writeResult readResult equal ] "
  std::istringstream fields(saved.substr(saved.find("[A") + 2));
  double writeMs = 0, readMs = 0;
  int writeResult = -1, readResult = -1;
  std::string equal;
  fields >> writeMs >> readMs >> writeResult >> readResult >> equal;
  const auto log = sim.Log();
  const double writeBound = LineBoundMs(FramesBetween(log, "write", "read"));
  const double readBound = LineBoundMs(FramesBetween(log, "read", "done"));
  std::printf("BlockWriter, %d KiB at %d baud: %.0f ms, line bound %.0f ms, ratio %.3f (goal >= 0.95)  %s%s\n",
              kBytes / 1024, kBaud, writeMs, writeBound, writeBound / writeMs,
              bench::Verdict(writeBound / writeMs >= 0.95), writeResult == 0 ? "" : "  (transfer FAILED)");
  std::printf("BlockReader, %d KiB at %d baud: %.0f ms, line bound %.0f ms, ratio %.3f (goal >= 0.95)  %s%s\n",
              kBytes / 1024, kBaud, readMs, readBound, readBound / readMs, bench::Verdict(readBound / readMs >= 0.95),
              readResult == 0 && equal == "#1" ? "" : "  (transfer or read-back FAILED)");
  fs::remove_all(dir);
  return 0;
}
