// The talk server against the drive simulator: the software's own share of a
// one-word read (the pseudo-terminal carries bytes at memory speed), and a
// 64 KiB block read paced at 38400 baud against the line's own time bound
// (every frame byte both ways, 10 bit times each).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Stats.h"
#include "talk/PortMap.h"
#include "talk/RsDriver.h"
#include "tests/drivesim/SimulatorProcess.h"
#include "tests/talk/TalkClientKit.h"

namespace {

using Clock = std::chrono::steady_clock;
using Kit = TalkClientKit;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void RoundTrip() {
  simtest::SimulatorProcess sim;
  TalkClientKit kit;
  TPortMap::Program().Set("COM1", sim.Link());
  kit.server->AddPort("COM1", std::make_unique<TRsDriver>(1, 38400));
  kit.Open("COM1");
  const std::string read = Kit::Bytes({0x10, 0x00, 0x10, 0x00});
  for (int i = 0; i < 200; ++i) kit.Transact(0, read);  // warm-up
  std::vector<double> us;
  for (int i = 0; i < 3000; ++i) {
    const auto t0 = Clock::now();
    const std::string reply = kit.Transact(0, read);
    us.push_back(Us(Clock::now() - t0));
    if (Kit::ResultOf(reply) != "0") {
      std::printf("round trip failed: %s\n", reply.c_str());
      return;
    }
  }
  std::sort(us.begin(), us.end());
  const double median = us[us.size() / 2];
  std::printf("one-word read round trip, no pacing, us: median %.0f  p90 %.0f  p99 %.0f  (goal: median <= 1000 us)  %s\n",
              median, us[us.size() * 9 / 10], us[us.size() * 99 / 100], median <= 1000 ? "ok" : "MISSED");
}

void PacedBlockRead() {
  // As a block reader does: many block requests in one transaction message,
  // so the client's turnaround does not stand between two frames.
  constexpr uint32_t kBaud = 38400, kTotal = 64 * 1024, kBlock = 248, kPerMessage = 16;
  simtest::SimulatorProcess sim({"--baud", std::to_string(kBaud)});
  TalkClientKit kit;
  TPortMap::Program().Set("COM1", sim.Link());
  kit.server->AddPort("COM1", std::make_unique<TRsDriver>(1, kBaud));
  kit.Open("COM1");
  uint64_t wireBytes = 0;
  const auto t0 = Clock::now();
  for (uint32_t done = 0; done < kTotal;) {
    std::vector<std::vector<std::string>> lines;
    for (uint32_t k = 0; k < kPerMessage && done < kTotal; ++k) {
      const uint32_t count = std::min(kBlock, kTotal - done);
      const uint32_t address = 0x010000 + done;  // the flash image
      lines.push_back({Kit::Hex(k + 1), "0", "5", "30", Kit::Hex(address & 0xFF), Kit::Hex((address >> 8) & 0xFF),
                       Kit::Hex(address >> 16), Kit::Hex(count)});
      wireBytes += 3 + 5 + 3 + 2 + count;
      done += count;
    }
    const std::string reply = kit.Ask(kit.server->TransactionNode(), lines, 7, 60000);
    // Every result line must be a success: "id<TAB>0<TAB>...".
    if (reply.find("\t0\t") == std::string::npos || reply.find("\tB") != std::string::npos) {
      std::printf("block read failed at %u: %.60s\n", done, reply.c_str());
      return;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const double bound = static_cast<double>(wireBytes) * 10.0 / kBaud;
  const double ratio = bound / seconds;
  std::printf("64 KiB block read at %u baud: %.2f s, line bound %.2f s, ratio %.3f  (goal >= 0.95)  %s\n", kBaud, seconds,
              bound, ratio, ratio >= 0.95 ? "ok" : "MISSED");
}

}  // namespace

int main() {
  RoundTrip();
  PacedBlockRead();
  TMxTimerQueue::Instance().Shutdown();
  return 0;
}
