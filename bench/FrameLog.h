#pragma once
// The simulator's frame log as the line benchmarks read it; the line's own
// time for bytes on it: 10 bit times a byte (start, eight data, stop), the
// time no program can beat at that rate; and what a bare line client makes
// of the same requests, the time the simulator and the pseudo-terminal
// leave for any program.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "tests/drivesim/SimulatorProcess.h"

namespace bench {

inline double WireMs(size_t bytes, int baud) { return static_cast<double>(bytes) * 10.0 * 1000.0 / baud; }

// One line of the frame log: when (ms on the simulator's clock), the tag,
// and the body bytes (hex) of a frame, or the text of any other line.
struct TFrameLogLine {
  double ms = 0;
  std::string tag;
  std::vector<std::string> body;
  std::string text;
  bool IsFrame() const { return tag == "RX" || tag == "TX" || tag == "EV"; }
  // The frame on the wire: A5, length, sum and the body.
  size_t WireBytes() const { return 3 + body.size(); }
};

// Line derives from TFrameLogLine (a benchmark's own questions to a line).
template <class Line = TFrameLogLine>
std::vector<Line> ReadFrameLog(const std::string& path) {
  std::vector<Line> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    Line l;
    fields >> l.ms >> l.tag;
    std::getline(fields >> std::ws, l.text);
    std::istringstream bytes(l.text);
    if (l.IsFrame())
      for (std::string byte; bytes >> byte;) l.body.push_back(byte);
    lines.push_back(std::move(l));
  }
  return lines;
}

// The line's time for a run of requests and answers (RX and TX lines, in log
// order): its bound, every byte 10 bit times, and its idle time between
// them, from a request's end to its answer (the drive's turn) and from an
// answer's end to the next request (the program's). The log stamps a request
// once it has crossed the line, an answer when it starts to. The lines must
// outlive it.
struct TLineTime {
  explicit TLineTime(int baud) : baud(baud) {}
  void Add(const TFrameLogLine& l) {
    const double wireMs = WireMs(l.WireBytes(), baud);
    boundMs += wireMs;
    wireBytes += l.WireBytes();
    if (l.tag == "RX") {
      if (answer_ != nullptr)
        programIdleMs.push_back(l.ms - wireMs - answer_->ms - WireMs(answer_->WireBytes(), baud));
      request_ = &l;
      answer_ = nullptr;
    } else if (request_ != nullptr) {
      driveIdleMs.push_back(l.ms - request_->ms);
      answer_ = &l;
    }
  }

  int baud;
  double boundMs = 0;
  size_t wireBytes = 0;
  std::vector<double> driveIdleMs, programIdleMs;

 private:
  const TFrameLogLine* request_ = nullptr;
  const TFrameLogLine* answer_ = nullptr;
};

// The requests (hex bodies, as the log shows them) sent again, each after the
// last one's answer, by the test kit's line client to a fresh simulator
// started with simulatorArgs; milliseconds in all, or -1.
inline double BareClientMs(const std::vector<std::string>& requests, const std::vector<std::string>& simulatorArgs) {
  simtest::SimulatorProcess sim(simulatorArgs);
  simtest::LineClient line(sim.Link());
  if (!sim.Ready() || !line.IsOpen()) return -1;
  std::vector<simtest::Bytes> frames;
  for (const std::string& request : requests) frames.push_back(simtest::FromHex(request));
  const int64_t start = platform::NowUs();
  for (const simtest::Bytes& frame : frames)
    if (!line.Exchange(frame, 2000)) return -1;
  return static_cast<double>(platform::NowUs() - start) / 1000.0;
}

}  // namespace bench
