// The talk client against the drive simulator through the program's talk
// server: what an actor adds to a one-word read (main scheduler, message
// text both ways, decoding), and a block reader's batch paced at 38400 baud
// against the line's own time bound (every frame byte both ways, 10 bit
// times each): one message for all blocks, so nothing of the client stands
// between two frames.
#include <chrono>
#include <cstdio>
#include <vector>

#include "Stats.h"
#include "talk/BlockReader.h"
#include "tests/e2e/TalkClientSimKit.h"

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void ActorRoundTrip() {
  TalkClientOverSimulator kit;
  if (!kit.LoggedIn()) {
    std::printf("login failed: %s\n", kit.connection.ErrorText().c_str());
    return;
  }
  std::vector<double> us;
  for (int i = 0; i < 3200; ++i) {
    const auto t0 = Clock::now();
    const uint8_t result = kit.RunOne([&] { kit.p.ReadWord.Put(*kit.actor, 0x1000); });
    if (i >= 200) us.push_back(Us(Clock::now() - t0));  // the first ones warm up
    if (result != 0) {
      std::printf("read failed: %02X\n", result);
      return;
    }
  }
  const bench::Summary s = bench::Summarize(us);
  std::printf("actor one-word read, no pacing, us: median %.0f  p90 %.0f  p99 %.0f  (goal: median <= 1000 us)  %s\n",
              s.median, s.p90, s.p99, bench::Verdict(s.median <= 1000));
}

void PacedBlockReader() {
  constexpr uint32_t kBaud = 38400, kTotal = 16 * 1024;
  TalkClientOverSimulator kit("", {"--baud", std::to_string(kBaud)}, kBaud);
  if (!kit.LoggedIn()) {
    std::printf("login failed: %s\n", kit.connection.ErrorText().c_str());
    return;
  }
  TBlockReader reader(&kit.client);
  bool done = false;
  reader.OnDone = [&](TBlockReader&) { done = true; };
  reader.Put(kit.p, 0x010000, kTotal);  // the flash image
  const uint32_t blocks = static_cast<uint32_t>(reader.Actor().GetCount());
  const uint32_t addressSize = kit.connection.Description().AddressSize;
  // Request frame: A5, length, sum, command, address, count; answer frame:
  // A5, length, sum, command, status, data.
  const double wireBytes = blocks * (3.0 + 1 + addressSize + 1) + blocks * (3.0 + 2) + kTotal;
  const double boundMs = wireBytes * 10.0 / kBaud * 1000.0;
  const auto t0 = Clock::now();
  reader.Execute();
  kit.PumpUntil([&] { return done; }, 60000);
  const double ms = Us(Clock::now() - t0) / 1000.0;
  if (!done || reader.Error != 0) {
    std::printf("block read failed: %02X\n", reader.Error);
    return;
  }
  std::printf("block reader, %u bytes in %u blocks at %u baud: %.0f ms, line bound %.0f ms, %.1f%% over "
              "(goal: <= 10%% over)  %s\n",
              kTotal, blocks, kBaud, ms, boundMs, (ms / boundMs - 1) * 100, bench::Verdict(ms <= boundMs * 1.10));
}

}  // namespace

int main() {
  ActorRoundTrip();
  PacedBlockReader();
  return 0;
}
