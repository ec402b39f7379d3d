/*
 * Runs one simulated drive on a pseudo-terminal. Run's ppoll loop fires due timers, pumps paced
 * output, and then services the signalfd, the pty master and the control clients. Bytes read from
 * the line are delivered after their transfer time when a baud rate is set, either to the
 * RsFrameReceiver for 0xA5 requests or one at a time to the TP1 link. An 0xA5 request goes through
 * TalkCommands and SendAnswer/EmitAnswer into LineOutput, while owed_ and waiting_ keep one answer
 * in flight. Every deferred step captures generation_, which HangUp bumps, so work begun on a line
 * that has since closed sends nothing.
 */
#include "Simulator.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>

#include "ControlCommands.h"
#include "StateFile.h"

namespace drivesim {

namespace {

// A run of skipped bytes ends at the next start byte, or when the line has
// been quiet this long, so a lone burst of noise shows in the log too.
constexpr double kGarbageQuietMs = 5.0;
constexpr double kRecorderPollMs = 10.0;

// Ten bit times per byte. For example, 38400 baud gives 10000 / 38400 ≈ 0.26 ms. Baud 0 yields 0,
// which every caller treats as no pacing.
double ByteTimeMs(uint32_t baud) { return baud ? 10.0 * 1000.0 / baud : 0.0; }

}  // namespace

// Gives one line of counters, followed by one cmdXX=count entry per command code seen, in
// ascending code order because perCommand is a std::map.
std::string SimulatorStats::Describe() const {
  std::string out = "rx=" + std::to_string(rx) + " tx=" + std::to_string(tx) + " ev=" + std::to_string(ev) +
                    " badcs=" + std::to_string(badcs) + " garbage=" + std::to_string(garbage) +
                    " zero=" + std::to_string(zero) + " overlap=" + std::to_string(overlap) +
                    " baud=" + std::to_string(baud) + " long=" + std::to_string(tooLong);
  for (const auto& [command, count] : perCommand)
    out += " cmd" + HexNumber(command, 2) + "=" + std::to_string(count);
  return out;
}

// config_ is moved in first, so the later initializers must read config_ and not the moved-from
// parameter. commands_ and tp1_ hold a reference to *drive_, so drive_ has to be declared before
// them.
Simulator::Simulator(SimulatorConfig config, const DriveImage& image)
    : config_(std::move(config)),
      start_(std::chrono::steady_clock::now()),
      drive_(std::make_unique<Drive>(
          image, [this] { return NowMs(); }, config_.seed)),
      commands_(*drive_),
      tp1_(*drive_),
      output_(ByteTimeMs(config_.baud)),
      random_(config_.seed) {
  control_ = std::make_unique<ControlCommands>(*this);
  // The callbacks below capture this and are stored in objects this Simulator owns. They route the
  // drive's, the TP1 link's, the recorder's and the control socket's output into this log, these
  // counters and this line.
  drive_->note = [this](const std::string& tag, const std::string& data) { log_.Line(tag, data); };
  // TP1 traffic never passes OnRequest, so its operations are counted here instead.
  tp1_.logOperation = [this](uint8_t code, const std::string& op) {
    ++stats_.rx;
    ++stats_.perCommand[code];
    log_.Line("T1OP", op);
  };
  drive_->Scope().sendEvent = [this](const Bytes& body) { SendEvent(body, {}); };
  drive_->Scope().onArmed = [this] { PollRecorder(); };
  tp1_.logFault = [this](const std::string& text) { log_.Line("FAULT", text); };
  controlServer_.onLine = [this](ControlServer::ClientId client, const std::string& line) {
    // Each reply goes back to the client that sent the line.
    control_->Handle(line, [this, client](const std::string& reply) { controlServer_.Reply(client, reply); });
  };
}

Simulator::~Simulator() = default;

// One timer at a time, every 10 ms while a recording is under way.
void Simulator::PollRecorder() {
  // A second arming while a timer is pending adds no second chain.
  if (recorderPolled_) return;
  recorderPolled_ = true;
  timers_.At(NowMs() + kRecorderPollMs, [this] {
    // The flag is cleared before Poll so that the re-arm below can schedule the next tick. The
    // chain ends once the recorder is no longer active.
    recorderPolled_ = false;
    drive_->Scope().Poll();
    if (drive_->Scope().Active()) PollRecorder();
  });
}

// Milliseconds since construction as a double, on the monotonic clock, so sub-millisecond pacing
// deadlines can be compared directly.
double Simulator::NowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

std::string Simulator::Start() {
  // The log opens first, so every later step, including the OPEN line, is recorded.
  if (!config_.logPath.empty()) {
    const std::string header = std::string("# drivesim protocol=") + (config_.tp1 ? "tp1" : "rs") +
                               " baud=" + (config_.baud ? std::to_string(config_.baud) : "none") +
                               " image=" + drive_->ImageSource();
    if (auto error = log_.Open(
            config_.logPath, [this] { return NowMs(); }, header);
        !error.empty())
      return error;
  }
  const std::string& state = drive_->Options().stateFile;
  // A missing state file is not an error: the drive keeps the contents it got from its image.
  if (!state.empty() && ::access(state.c_str(), F_OK) == 0) {
    if (auto error = LoadDriveState(*drive_, state); !error.empty()) return error;
    drive_->Parameters().RamFromRom();
  }
  if (auto error = pty_.Open(config_.link); !error.empty()) return error;
  // LineOutput needs the master fd before anything can be written to the line.
  output_.SetFd(pty_.MasterFd());
  log_.Line("OPEN", pty_.SlavePath());
  if (!config_.controlPath.empty()) {
    if (auto error = controlServer_.Open(config_.controlPath); !error.empty()) return error;
  }
  // An empty string means every step succeeded. The first failure returns its text and skips the
  // remaining steps.
  return {};
}

void Simulator::Shutdown() {
  const std::string& state = drive_->Options().stateFile;
  if (!state.empty()) {
    // A failed save is only reported, so the link and the control socket are still removed.
    if (auto error = SaveDriveState(*drive_, state); !error.empty()) std::cerr << "drivesim: " << error << "\n";
  }
  pty_.RemoveLink(config_.link);
  pty_.Close();
  controlServer_.Close();
}

int Simulator::Run(int signalFd) {
  // A paced line keeps its byte times only while the loop wakes when asked:
  // the kernel's default timer slack (50 us) would lengthen every wait.
  if (config_.baud != 0) prctl(PR_SET_TIMERSLACK, 1UL);
  std::vector<pollfd> fds;
  while (!stopping_) {
    double now = NowMs();
    // Timers run before pumping, so output that timer callbacks queue goes out in the same pass. A
    // timer callback may also call Stop, hence the check after pumping.
    timers_.RunDue(now);
    PumpOutput(now);
    if (stopping_) break;

    fds.clear();
    // The signalfd is always fds[0], the pty master is fds[1] while linked, and the control
    // server's fds follow. The dispatch after ppoll walks the array in this same order.
    fds.push_back({signalFd, POLLIN, 0});
    const bool linked = pty_.IsOpen();
    if (linked) {
      // POLLOUT is requested only while LineOutput waits for room. Otherwise a writable master
      // would wake the loop at once, every time.
      fds.push_back({pty_.MasterFd(), static_cast<short>(POLLIN | (outputWaitsWritable_ ? POLLOUT : 0)), 0});
    }
    controlServer_.CollectPollFds(fds);

    double wake = -1;
    if (auto next = timers_.Next()) wake = *next;
    // The earliest of the next timer and the next output time wins. A value of -1 for both means
    // waiting with no timeout, until a descriptor is ready.
    if (outputWakeMs_ >= 0 && (wake < 0 || outputWakeMs_ < wake)) wake = outputWakeMs_;
    // To the microsecond: at 38400 baud a byte takes 0.26 ms, and waits
    // rounded up to whole milliseconds stretched every paced transaction by
    // about 0.9 ms (half a millisecond on average each way).
    timespec timeout{};
    if (wake >= 0) {
      // A wake 0.26 ms ahead becomes 260 us, giving tv_sec 0 and tv_nsec 260000. A deadline
      // already past clamps to zero, so ppoll only checks readiness.
      const auto us = static_cast<int64_t>(std::ceil(std::max(0.0, wake - NowMs()) * 1000.0));
      timeout.tv_sec = static_cast<time_t>(us / 1000000);
      timeout.tv_nsec = static_cast<long>(us % 1000000) * 1000;
    }

    if (::ppoll(fds.data(), fds.size(), wake >= 0 ? &timeout : nullptr, nullptr) < 0) {
      // A signal interrupting ppoll restarts the loop, which recomputes the timers and the
      // timeout.
      if (errno == EINTR) continue;
      std::cerr << "drivesim: poll: " << std::strerror(errno) << "\n";
      return 1;
    }
    now = NowMs();
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info;
      while (::read(signalFd, &info, sizeof info) == sizeof info) stopping_ = true;
    }
    size_t next = 1;
    if (linked) {
      const pollfd& master = fds[next++];
      // Clearing the flag lets the next PumpOutput try the write again.
      if (master.revents & POLLOUT) outputWaitsWritable_ = false;
      // Hang-up and error go to ReadLine as well, which returns as soon as read yields no data.
      if (master.revents & (POLLIN | POLLHUP | POLLERR)) ReadLine(now);
    }
    for (; next < fds.size(); ++next) controlServer_.HandlePoll(fds[next]);
  }
  return 0;
}

// --- Input ---------------------------------------------------------------

void Simulator::ReadLine(double now) {
  uint8_t buffer[4096];
  // Reads until the master has nothing left (read returns 0 or fails), so one ppoll wake drains
  // everything the host wrote.
  for (;;) {
    if (!pty_.IsOpen()) return;
    const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN; EIO cannot last while our own slave fd is open
    Bytes chunk(buffer, buffer + n);
    const double byteTime = ByteTimeMs(config_.baud);
    if (byteTime > 0) {
      // Processed only once the bytes could have crossed the line.
      inputFreeMs_ = std::max(inputFreeMs_, now) + static_cast<double>(n) * byteTime;
      // The current generation is captured so that a chunk read before a hang-up is discarded when
      // its timer fires.
      const uint64_t generation = generation_;
      timers_.At(inputFreeMs_, [this, chunk = std::move(chunk), generation] { Deliver(chunk, generation); });
    } else {
      Deliver(chunk, generation_);
    }
  }
}

void Simulator::Deliver(const Bytes& chunk, uint64_t generation) {
  if (generation != generation_) return;
  if (config_.tp1) {
    log_.LineBytes("T1RX", chunk);
    // TP1 bytes are buffered because ProcessTp1Input stops while a slow operation is busy and
    // resumes later from this queue.
    tp1Input_.insert(tp1Input_.end(), chunk.begin(), chunk.end());
    ProcessTp1Input();
  } else {
    DeliverRs(chunk);
  }
}

void Simulator::DeliverRs(const Bytes& chunk) {
  std::vector<RsReceiveEvent> events;
  receiver_.Feed(chunk, events);
  for (auto& e : events) HandleRsEvent(e);
  // Skipped bytes left over without a start byte get one flush timer, kGarbageQuietMs after this
  // chunk. garbageFlushArmed_ keeps that to a single pending timer.
  if (receiver_.PendingGarbage() > 0 && !garbageFlushArmed_) {
    garbageFlushArmed_ = true;
    timers_.At(NowMs() + kGarbageQuietMs, [this] { FlushGarbage(); });
  }
}

void Simulator::FlushGarbage() {
  // The flag is cleared first so that the next chunk can arm a new timer. If a start byte has
  // already reported the run, the receiver has nothing pending and no event is produced.
  garbageFlushArmed_ = false;
  std::vector<RsReceiveEvent> events;
  receiver_.FlushGarbage(events);
  for (auto& e : events) HandleRsEvent(e);
}

void Simulator::HandleRsEvent(RsReceiveEvent& event) {
  switch (event.kind) {
    case RsReceiveEvent::Frame:
      OnRequest(event.bytes);
      break;
    case RsReceiveEvent::BadChecksum:
      ++stats_.badcs;
      log_.LineBytes("BADCS", event.bytes);
      break;
    case RsReceiveEvent::ZeroLength:
      ++stats_.zero;
      log_.Line("ZERO");
      break;
    case RsReceiveEvent::Garbage:
      stats_.garbage += event.dropped;
      log_.Line("GARBAGE", std::to_string(event.dropped));
      break;
  }
}

bool Simulator::BaudMismatch() {
  // An unpaced line has no expected speed to compare. When no settings can be read, the actual
  // speed counts as 0. A mismatch is always counted and logged, for example "BAUD 38400 9600", but
  // it drops the request only when baudCheckDrop is set.
  if (config_.baud == 0) return false;
  const auto settings = pty_.Settings();
  const uint32_t actual = settings ? settings->speed : 0;
  if (actual == config_.baud) return false;
  ++stats_.baud;
  log_.Line("BAUD", std::to_string(config_.baud) + " " + std::to_string(actual));
  return drive_->Options().baudCheckDrop;
}

// --- 0xA5 requests ---------------------------------------------------------

void Simulator::OnRequest(const Bytes& body) {
  log_.LineBytes("RX", body);
  ++stats_.rx;
  // body[0] exists because the receiver reports zero-length frames separately and never as a
  // Frame.
  ++stats_.perCommand[body[0]];
  // The speed check comes before the overlap check, so a dropped request is never queued.
  if (BaudMismatch()) return;
  if (owed_) {
    ++stats_.overlap;
    log_.LineBytes("OVERLAP", body);
    waiting_.push_back(body);
    return;
  }
  Serve(body);
}

void Simulator::Serve(const Bytes& body) {
  // owed_ is set first, and every path below ends in finish, either directly or as SendAnswer's
  // continuation. That is what clears owed_ or moves on to the next waiting request.
  owed_ = true;
  const uint64_t generation = generation_;
  auto finish = [this, generation] { FinishRequest(generation); };
  // While the drive is rebooting, the request is consumed with no answer, but finish still runs so
  // waiting requests are not stuck.
  if (drive_->IsRebooting()) {
    log_.Line("FAULT", "rebooting " + HexWithBlanks(body));
    return finish();
  }
  size_t cut = 0;
  // Drop, Fail and PendingOnly return before Execute, so the command never takes effect. Short
  // lets the command run and only trims its answer.
  if (auto fault = faults_.TakeRequestFault(body)) {
    switch (fault->kind) {
      case RequestFaultKind::Drop:
        log_.Line("FAULT", "drop " + HexWithBlanks(body));
        return finish();
      case RequestFaultKind::Fail:
        log_.Line("FAULT", "fail " + HexWithBlanks(body));
        return SendAnswer({body[0], fault->statusByte}, true, generation, finish);
      case RequestFaultKind::PendingOnly:
        log_.Line("FAULT", "pending-only " + HexWithBlanks(body));
        return SendAnswer({body[0], status::kPending}, true, generation, finish);
      case RequestFaultKind::Short:
        log_.Line("FAULT", "short " + HexWithBlanks(body));
        cut = fault->shortBytes;
        break;
    }
  }
  CommandOutcome outcome = commands_.Execute(body);
  // The command took effect; only its answer lost its tail (the command byte stays).
  if (cut > 0) outcome.answer.resize(std::max<size_t>(1, outcome.answer.size() - std::min(cut, outcome.answer.size())));
  if (outcome.tooLong) {
    ++stats_.tooLong;
    log_.LineBytes("LONG", body);
  }
  // A silent outcome sends nothing, yet finish releases the owed answer.
  if (outcome.silent) return finish();
  // afterAnswer (for example a drive reset) runs only after the last answer has been queued, and
  // finish runs after it.
  auto afterLast = [this, after = outcome.afterAnswer, finish] {
    if (after) after();
    finish();
  };
  // A negative pendingMs means a single answer. Otherwise the first answer carries the pending
  // status, and after pendingMs the finish callback produces the second answer, which afterLast
  // follows.
  if (outcome.pendingMs < 0) return SendAnswer(outcome.answer, true, generation, afterLast);
  SendAnswer(outcome.answer, true, generation, [this, outcome, afterLast, generation] {
    timers_.At(NowMs() + outcome.pendingMs, [this, outcome, afterLast, generation] {
      // The drive finishes its work even when the line went away meanwhile.
      const Bytes last = outcome.finish();
      // After a hang-up, afterLast is skipped; HangUp has already cleared owed_ and waiting_.
      if (generation == generation_) SendAnswer(last, false, generation, afterLast);
    });
  });
}

void Simulator::SendAnswer(const Bytes& body, bool first, uint64_t generation, std::function<void()> then) {
  const AnswerFaults faults = faults_.TakeAnswerFaults();
  // The drive's latency applies only to a request's first answer, while an answer delay adds to
  // either. For example, latency 5 ms and delay 20 ms hold the first answer 25 ms and a pending
  // follow-up 20 ms.
  const uint32_t hold = (first ? drive_->Options().latencyMs : 0) + faults.delayMs;
  if (faults.delayMs > 0) log_.Line("FAULT", "delay " + std::to_string(faults.delayMs) + " " + HexWithBlanks(body));
  // The continuation runs right after the answer is queued, even when EmitAnswer sends nothing, so
  // the request chain always advances.
  auto emit = [this, body, faults, generation, then = std::move(then)] {
    EmitAnswer(body, faults, generation);
    then();
  };
  // With no hold, the answer is queued synchronously, inside the caller's call chain.
  if (hold == 0) return emit();
  timers_.At(NowMs() + hold, std::move(emit));
}

void Simulator::EmitAnswer(const Bytes& body, const AnswerFaults& faults, uint64_t generation) {
  if (generation != generation_) return;  // asked on a line that has hung up since
  if (drive_->IsRebooting()) {
    log_.Line("FAULT", "rebooting " + HexWithBlanks(body));
    return;
  }
  ShapedAnswer shaped = ShapeAnswer(body, faults, random_);
  for (const auto& name : shaped.faults) log_.Line("FAULT", name + " " + HexWithBlanks(body));
  // A duplicated answer queues the same wire bytes twice, and each copy counts as one tx.
  for (int copy = 0; copy < (shaped.duplicate ? 2 : 1); ++copy) {
    ++stats_.tx;
    log_.LineBytes("TX", shaped.body);
    Enqueue(shaped.wire, faults_.Split());
  }
}

void Simulator::FinishRequest(uint64_t generation) {
  if (generation != generation_) return;
  if (waiting_.empty()) {
    owed_ = false;
    return;
  }
  // Still owed until the next waiting request is served, so a request that
  // arrives meanwhile queues behind it.
  timers_.At(NowMs(), [this, generation] {
    if (generation == generation_) ServeNextWaiting();
  });
}

void Simulator::ServeNextWaiting() {
  // A hang-up can empty waiting_ before this runs, and then the line simply becomes idle.
  if (waiting_.empty()) {
    owed_ = false;
    return;
  }
  Bytes next = std::move(waiting_.front());
  waiting_.pop_front();
  Serve(next);
}

// --- TP1 ---------------------------------------------------------------------

void Simulator::ProcessTp1Input() {
  // While tp1Busy_ is set, the remaining bytes stay queued. The delayed reply's timer clears the
  // flag and calls this again.
  while (!tp1Busy_ && !tp1Input_.empty()) {
    const uint8_t byte = tp1Input_.front();
    tp1Input_.pop_front();
    // Bytes that arrive during a reboot are discarded, not held.
    if (drive_->IsRebooting()) continue;
    // A header starts a transaction: the moment to compare the line speed.
    if (tp1_.IsIdle() && byte == tp1::kHeaderStart && BaudMismatch()) continue;
    Tp1Response r = tp1_.Feed(byte);
    SendTp1(r.now);
    if (r.afterReply) r.afterReply();
    if (r.later) {
      tp1Busy_ = true;
      const uint64_t generation = generation_;
      // later() runs even after a hang-up, so the drive's work completes, but its reply is
      // dropped. HangUp has already cleared tp1Busy_ and the input queue.
      timers_.At(NowMs() + r.delayMs, [this, later = std::move(r.later), generation] {
        const Bytes reply = later();
        if (generation != generation_) return;
        SendTp1(reply);
        tp1Busy_ = false;
        ProcessTp1Input();
      });
    }
  }
}

void Simulator::SendTp1(const Bytes& bytes) {
  if (bytes.empty()) return;
  ++stats_.tx;
  log_.LineBytes("T1TX", bytes);
  Enqueue(bytes, faults_.Split());
}

// --- Output ------------------------------------------------------------------

void Simulator::Enqueue(Bytes bytes, bool split, std::function<void()> onWritten) {
  // Pumping right away lets an idle line start writing without waiting for the next loop pass.
  output_.Enqueue({std::move(bytes), split, std::move(onWritten)}, NowMs());
  PumpOutput(NowMs());
}

void Simulator::PumpOutput(double now) {
  const auto result = output_.Pump(now);
  // This records which kind of wake Run must wait for: writability of the master, a pacing time,
  // or neither.
  outputWaitsWritable_ = result.wait == LineOutput::Wait::Writable;
  outputWakeMs_ = result.wait == LineOutput::Wait::Time ? result.wakeMs : -1;
}

void Simulator::WriteRaw(Bytes bytes, std::function<void()> onWritten) {
  // Raw bytes are never split.
  Enqueue(std::move(bytes), false, std::move(onWritten));
}

void Simulator::SendEvent(const Bytes& body, std::function<void()> onWritten) {
  ++stats_.ev;
  log_.LineBytes("EV", body);
  Enqueue(EncodeRsFrame(body), faults_.Split(), std::move(onWritten));
}

void Simulator::HangUp(uint32_t ms, std::function<void(const std::string&)> done) {
  log_.Line("HANGUP", pty_.SlavePath());
  // Incrementing first turns every timer scheduled for the old line (deliveries, answers, TP1
  // replies, request chaining) into a no-op.
  ++generation_;
  // The path goes with the line, as an unplugged adapter's device node does:
  // the kernel hands the freed pty number to the next process that asks, and
  // a program reopening through a stale link would talk to that one instead.
  pty_.RemoveLink(config_.link);
  pty_.Close();
  // All line-side state is reset, so the new line starts with an empty output queue, a receiver in
  // Hunt, no owed answer and fresh pacing.
  output_.Clear();
  output_.SetFd(-1);
  outputWaitsWritable_ = false;
  outputWakeMs_ = -1;
  receiver_.Reset();
  tp1_.Reset();
  tp1Input_.clear();
  tp1Busy_ = false;
  waiting_.clear();
  owed_ = false;
  inputFreeMs_ = 0;
  // On failure the line stays down and `done` gets the ERR text; on success it gets the new slave
  // path.
  timers_.At(NowMs() + ms, [this, done = std::move(done)] {
    if (auto error = pty_.Open(config_.link); !error.empty()) {
      std::cerr << "drivesim: " << error << "\n";
      return done("ERR " + error);
    }
    output_.SetFd(pty_.MasterFd());
    log_.Line("OPEN", pty_.SlavePath());
    done("OK " + pty_.SlavePath());
  });
}

std::string Simulator::SaveState(const std::string& path) { return SaveDriveState(*drive_, path); }

}  // namespace drivesim
