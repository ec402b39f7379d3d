/*
 * Interprets one text line from the control socket and applies it to the simulator. Handle splits
 * the line into words, looks up the first word in a name-to-member table and calls that handler.
 * Handlers check arity and values first and throw CommandError, so Handle answers "ERR ..." with
 * the state unchanged. After the checks they change the fault plan, drive model, memory or line
 * through Simulator. Most handlers finish with Ok, which logs the line as CTRL and replies "OK";
 * those that write to the line log first and reply from a completion callback instead.
 */
#include "ControlCommands.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "InfoBlocks.h"
#include "Simulator.h"
#include "TextUtil.h"

namespace drivesim {

namespace {

// Thrown while arguments are checked, before anything changes.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Counts are capped at one billion, millisecond arguments at one hour (3,600,000 ms), and a single
// peek at 1 MiB.
constexpr uint64_t kMaxCount = 1'000'000'000;
constexpr uint64_t kMaxMs = 3'600'000;
constexpr uint64_t kMaxMemoryBytes = 1 << 20;

// Throws a CommandError naming the argument, such as "bad count 'x'", whenever ParseNumberUpTo
// yields no value for the text and bound.
uint64_t Number(const std::string& text, const char* what, uint64_t max = kMaxCount) {
  auto v = ParseNumberUpTo(text, max);
  if (!v) throw CommandError(std::string("bad ") + what + " '" + text + "'");
  return *v;
}

// Counts of request faults: a rule for no request at all would be a silent no-op.
uint64_t RuleCount(const std::string& text) {
  const uint64_t n = Number(text, "count");
  if (n == 0) throw CommandError("count must be at least 1");
  return n;
}

// The bound of 255 means the narrowing cast cannot lose bits.
uint8_t CommandByte(const std::string& text) { return static_cast<uint8_t>(Number(text, "command byte", 255)); }

// Empty hex is refused just like unparsable hex, so every caller gets at least one byte.
Bytes Hex(const std::string& text) {
  auto bytes = ParseHexBytes(text);
  if (!bytes || bytes->empty()) throw CommandError("bad hex bytes '" + text + "'");
  return *bytes;
}

// least and most count the arguments after the name, hence the +1; Arity(w, 1, 2, ...) accepts two
// or three words in all.
void Arity(const ControlCommands::Words& w, size_t least, size_t most, const char* form) {
  // w[0] is the command name.
  if (w.size() < least + 1 || w.size() > most + 1) throw CommandError(std::string("usage: ") + form);
}

}  // namespace

ControlCommands::ControlCommands(Simulator& simulator) : sim_(simulator) {
  // Several names share one handler, namely the five frame faults and the two message counts, and
  // those handlers tell them apart by w[0].
  handlers_ = {
      {"drop", &ControlCommands::Drop},
      {"fail", &ControlCommands::Fail},
      {"pending-only", &ControlCommands::PendingOnly},
      {"delay", &ControlCommands::Delay},
      {"corrupt", &ControlCommands::FrameFault},
      {"truncate", &ControlCommands::FrameFault},
      {"short", &ControlCommands::FrameFault},
      {"long", &ControlCommands::FrameFault},
      {"duplicate", &ControlCommands::FrameFault},
      {"split", &ControlCommands::Split},
      {"garbage", &ControlCommands::Garbage},
      {"garbage-random", &ControlCommands::GarbageRandom},
      {"event", &ControlCommands::Event},
      {"latency", &ControlCommands::Latency},
      {"option", &ControlCommands::Option},
      {"status", &ControlCommands::Status},
      {"peek", &ControlCommands::Peek},
      {"poke", &ControlCommands::Poke},
      {"fillmem", &ControlCommands::FillMem},
      {"loadmem", &ControlCommands::LoadMem},
      {"dumpmem", &ControlCommands::DumpMem},
      {"info", &ControlCommands::Info},
      {"info-clear", &ControlCommands::InfoClear},
      {"param", &ControlCommands::Param},
      {"param?", &ControlCommands::ParamQuery},
      {"msg", &ControlCommands::Msg},
      {"msg-burst", &ControlCommands::MsgCount},
      {"msg-during-read", &ControlCommands::MsgCount},
      {"msg-size", &ControlCommands::MsgSize},
      {"msg-clear", &ControlCommands::MsgClear},
      {"epoch-step", &ControlCommands::EpochStep},
      {"scope-ringstart", &ControlCommands::ScopeRingStart},
      {"scope-period", &ControlCommands::ScopePeriod},
      {"scope-trigger", &ControlCommands::ScopeTrigger},
      {"scope-info", &ControlCommands::ScopeInfo},
      {"scope-next", &ControlCommands::ScopeNext},
      {"tp1-fault", &ControlCommands::Tp1Fault},
      {"hangup", &ControlCommands::HangUp},
      {"termios", &ControlCommands::Termios},
      {"stats", &ControlCommands::Stats},
      {"stats-reset", &ControlCommands::StatsReset},
      {"mark", &ControlCommands::Mark},
      {"save-state", &ControlCommands::SaveState},
      {"quit", &ControlCommands::Quit},
  };
}

void ControlCommands::Handle(const std::string& line, Reply reply) {
  // Any error from splitting, such as bad quoting, is answered before a handler is looked up.
  WordSplit split = SplitWords(line, false);
  if (!split.error.empty()) return reply("ERR " + split.error);
  if (split.words.empty()) return reply("ERR empty command");
  auto handler = handlers_.find(split.words[0]);
  // Names are matched whole and case-sensitively, since the map compares full strings.
  if (handler == handlers_.end()) return reply("ERR unknown command " + split.words[0]);
  // Handlers also get the raw line, so Ok can log it as typed and Mark can take its text unsplit.
  // Only CommandError is turned into an ERR reply here.
  try {
    (this->*handler->second)(split.words, line, reply);
  } catch (const CommandError& e) {
    reply(std::string("ERR ") + e.what());
  }
}

void ControlCommands::Ok(const std::string& line, const Reply& reply, const std::string& data) {
  // Logging happens only here and in the line-writing handlers, so a rejected command never shows
  // up as CTRL.
  sim_.Log().Line("CTRL", line);
  reply(data.empty() ? "OK" : "OK " + data);
}

void ControlCommands::NeedRs() const {
  // Callers run these guards before Arity, so a command used in the wrong mode reports the mode
  // rather than its usage.
  if (sim_.IsTp1()) throw CommandError("not available with protocol tp1");
}

void ControlCommands::NeedTp1() const {
  if (!sim_.IsTp1()) throw CommandError("only available with protocol tp1");
}

void ControlCommands::NeedLine() const {
  if (!sim_.LineIsUp()) throw CommandError("the line is hung up");
}

void ControlCommands::NeedMessageRing() const {
  if (!sim_.DriveModel().HasMessageRing()) throw CommandError("the drive has no message ring");
}

void ControlCommands::NeedRecorder() const {
  if (!sim_.DriveModel().HasRecorder()) throw CommandError("the drive has no recorder");
}

// --- Request faults ------------------------------------------------------------

void ControlCommands::Drop(const Words& w, const std::string& line, const Reply& reply) {
  NeedRs();
  static constexpr const char* kUsage = "drop N [CMD] [skip=K] [prefix=HEX]";
  Arity(w, 1, 4, kUsage);
  RequestFaultRule rule;
  rule.kind = RequestFaultKind::Drop;
  // The count is required and must be at least 1.
  rule.remaining = RuleCount(w[1]);
  size_t next = 2;
  // An optional CMD is told apart from the keys by having no '='; whatever follows goes to
  // RuleKeys.
  if (w.size() > next && !SplitKeyValue(w[next])) rule.command = CommandByte(w[next++]);
  RuleKeys(w, next, rule, kUsage);
  sim_.Faults().AddRequestRule(rule);
  Ok(line, reply);
}

void ControlCommands::Fail(const Words& w, const std::string& line, const Reply& reply) {
  NeedRs();
  static constexpr const char* kUsage = "fail CMD STATUS [N] [skip=K] [prefix=HEX]";
  Arity(w, 2, 5, kUsage);
  RequestFaultRule rule;
  rule.kind = RequestFaultKind::Fail;
  rule.command = CommandByte(w[1]);
  // The status byte is bounded to 0..255 like the command byte.
  rule.statusByte = static_cast<uint8_t>(Number(w[2], "status", 255));
  size_t next = 3;
  // When N is absent, remaining keeps the default from RequestFaultRule.
  if (w.size() > next && !SplitKeyValue(w[next])) rule.remaining = RuleCount(w[next++]);
  RuleKeys(w, next, rule, kUsage);
  sim_.Faults().AddRequestRule(rule);
  Ok(line, reply);
}

void ControlCommands::PendingOnly(const Words& w, const std::string& line, const Reply& reply) {
  NeedRs();
  Arity(w, 0, 2, "pending-only [N] [CMD]");
  RequestFaultRule rule;
  rule.kind = RequestFaultKind::PendingOnly;
  // The arguments are positional only, so CMD can be given only after a count.
  if (w.size() > 1) rule.remaining = RuleCount(w[1]);
  if (w.size() > 2) rule.command = CommandByte(w[2]);
  sim_.Faults().AddRequestRule(rule);
  Ok(line, reply);
}

// skip=K and prefix=HEX from w[from] on: which matching requests a rule takes.
void ControlCommands::RuleKeys(const Words& w, size_t from, RequestFaultRule& rule, const char* usage) {
  // Every word from `from` on must be key=value, because the positional words were consumed
  // before. A repeated key overwrites the earlier value.
  for (size_t i = from; i < w.size(); ++i) {
    auto kv = SplitKeyValue(w[i]);
    if (!kv) throw CommandError(std::string("usage: ") + usage);
    if (kv->first == "skip") {
      rule.skip = Number(kv->second, "skip");
    } else if (kv->first == "prefix") {
      rule.prefix = Hex(kv->second);
    } else {
      throw CommandError("unknown key " + kv->first);
    }
  }
}

// --- Answer faults -------------------------------------------------------------

// short N [BYTES] with skip= or prefix=: the answers to the matching requests
// lose their tail, whatever else the line carries meanwhile (status polls).
void ControlCommands::ShortAnswerTo(const Words& w, const std::string& line, const Reply& reply) {
  static constexpr const char* kUsage = "short N [BYTES] [skip=K] [prefix=HEX]";
  // This is reached only from FrameFault, which has already checked NeedRs and seen at least three
  // words ending in key=value.
  Arity(w, 2, 4, kUsage);
  RequestFaultRule rule;
  rule.kind = RequestFaultKind::Short;
  rule.remaining = RuleCount(w[1]);
  rule.shortBytes = 1;
  size_t next = 2;
  // w[next] always exists on this path. A word without '=' there is the byte count; otherwise one
  // byte is cut.
  if (!SplitKeyValue(w[next])) rule.shortBytes = static_cast<size_t>(Number(w[next++], "byte count", 255));
  RuleKeys(w, next, rule, kUsage);
  sim_.Faults().AddRequestRule(rule);
  Ok(line, reply);
}

void ControlCommands::Delay(const Words& w, const std::string& line, const Reply& reply) {
  NeedRs();
  Arity(w, 1, 2, "delay MS [N]");
  const auto ms = static_cast<uint32_t>(Number(w[1], "milliseconds", kMaxMs));
  // The count defaults to 1 and may be 0 here, because it goes through Number rather than
  // RuleCount.
  const uint64_t count = w.size() > 2 ? Number(w[2], "count") : 1;
  sim_.Faults().SetDelay(count, ms);
  Ok(line, reply);
}

void ControlCommands::FrameFault(const Words& w, const std::string& line, const Reply& reply) {
  NeedRs();
  const std::string& name = w[0];
  const bool sized = name == "short" || name == "long";
  // "short" with a trailing key=value takes the per-request form. Without one, it falls through to
  // the plain count form below.
  if (name == "short" && w.size() > 2 && SplitKeyValue(w.back())) return ShortAnswerTo(w, line, reply);
  if (sized) {
    Arity(w, 1, 2, "short|long N [BYTES]");
  } else {
    Arity(w, 1, 1, "corrupt|truncate|duplicate N");
  }
  // Unlike request rules, a count of 0 is accepted here.
  const uint64_t count = Number(w[1], "count");
  // The byte count defaults to 1 and is capped at 255. For corrupt, truncate and duplicate, Arity
  // has already ruled out a third word, so bytes stays 1.
  const size_t bytes = w.size() > 2 ? static_cast<size_t>(Number(w[2], "byte count", 255)) : 1;
  FaultPlan& f = sim_.Faults();
  if (name == "corrupt") {
    f.SetCorrupt(count);
  } else if (name == "truncate") {
    f.SetTruncate(count);
  } else if (name == "duplicate") {
    f.SetDuplicate(count);
  } else if (name == "short") {
    f.SetShort(count, bytes);
  } else {
    f.SetLong(count, bytes);
  }
  Ok(line, reply);
}

void ControlCommands::Split(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 1, 1, "split on|off");
  // Anything other than exactly "on" or "off" is refused. There is no protocol check, so split
  // works under both protocols.
  if (w[1] != "on" && w[1] != "off") throw CommandError("usage: split on|off");
  sim_.Faults().SetSplit(w[1] == "on");
  Ok(line, reply);
}

// --- Bytes on the line ---------------------------------------------------------

void ControlCommands::Garbage(const Words& w, const std::string& line, const Reply& reply) {
  NeedLine();
  Arity(w, 1, 1, "garbage HEX");
  Bytes bytes = Hex(w[1]);
  // The reply comes from WriteRaw's completion callback rather than from Ok. The lambda holds its
  // own copy of reply, so it stays usable after Handle returns.
  sim_.Log().Line("CTRL", line);
  sim_.WriteRaw(std::move(bytes), [reply] { reply("OK"); });
}

void ControlCommands::GarbageRandom(const Words& w, const std::string& line, const Reply& reply) {
  NeedLine();
  Arity(w, 1, 1, "garbage-random N");
  // Up to 65,536 bytes may be asked for; 0 gives an empty write.
  const uint64_t count = Number(w[1], "count", 65536);
  Bytes bytes(count);
  // Each byte is the low eight bits of one draw from the simulator's random engine.
  for (auto& b : bytes) b = static_cast<uint8_t>(sim_.Random()());
  sim_.Log().Line("CTRL", line);
  sim_.WriteRaw(std::move(bytes), [reply] { reply("OK"); });
}

void ControlCommands::Event(const Words& w, const std::string& line, const Reply& reply) {
  NeedLine();
  NeedRs();
  Arity(w, 1, 1, "event HEX");
  const Bytes body = Hex(w[1]);
  // The size is checked before logging, so an oversized body is never logged as CTRL.
  if (body.size() > 255) throw CommandError("a frame body holds at most 255 bytes");
  sim_.Log().Line("CTRL", line);
  sim_.SendEvent(body, [reply] { reply("OK"); });
}

// --- Drive state ---------------------------------------------------------------

void ControlCommands::Latency(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 1, 1, "latency MS");
  // This writes straight into the live drive options, with no protocol or line check.
  sim_.DriveModel().Options().latencyMs = static_cast<uint32_t>(Number(w[1], "milliseconds", kMaxMs));
  Ok(line, reply);
}

void ControlCommands::Option(const Words& w, const std::string& line, const Reply& reply) {
  if (w.size() < 2) throw CommandError("usage: option KEY=VALUE...");
  // All pairs are checked on a copy first, so a bad one changes nothing.
  DriveOptions options = sim_.DriveModel().Options();
  for (size_t i = 1; i < w.size(); ++i) {
    auto kv = SplitKeyValue(w[i]);
    if (!kv) throw CommandError("expected KEY=VALUE, got '" + w[i] + "'");
    // Set returns error text, which is empty on success; the first failing pair aborts the command
    // before the copy is stored.
    if (auto error = options.Set(kv->first, kv->second); !error.empty()) throw CommandError(error);
  }
  sim_.DriveModel().Options() = options;
  Ok(line, reply);
}

void ControlCommands::Status(const Words& w, const std::string& line, const Reply& reply) {
  if (w.size() < 2) throw CommandError("usage: status cancontrol=0|1|auto running=0|1 extra=BITS");
  // The three optionals record which keys were given. Nothing is applied until every word has
  // parsed, so "status running=1 bad=2" changes nothing, and a repeated key keeps its last value.
  std::optional<CanControlForce> force;
  std::optional<bool> running;
  std::optional<uint32_t> extra;
  for (size_t i = 1; i < w.size(); ++i) {
    auto kv = SplitKeyValue(w[i]);
    if (!kv) throw CommandError("expected key=value, got '" + w[i] + "'");
    const auto& [key, value] = *kv;
    if (key == "cancontrol" && (value == "0" || value == "1" || value == "auto")) {
      force = value == "auto" ? CanControlForce::Auto
              : value == "1"  ? CanControlForce::Set
                              : CanControlForce::Clear;
    } else if (key == "running" && (value == "0" || value == "1")) {
      running = value == "1";
    } else if (key == "extra") {
      extra = static_cast<uint32_t>(Number(value, "bits", 0xFFFFFFFF));
    } else {
      throw CommandError("bad status argument " + w[i]);
    }
  }
  Drive& drive = sim_.DriveModel();
  if (force) drive.ForceCanControl(*force);
  if (running) drive.SetRunning(*running);
  if (extra) drive.Options().statusExtra = *extra;
  // The reply always carries the resulting status word as four hex digits, even when only some
  // fields were set.
  Ok(line, reply, "status=0x" + HexNumber(drive.StatusWord(), 4));
}

// --- Memory --------------------------------------------------------------------

namespace {

// Address A (address units) and byte count, mapped as a whole; returns the byte address.
uint64_t MappedRange(Drive& drive, const std::string& addressText, uint64_t count) {
  // AddressLimit is exclusive, so the largest accepted address is one below it. ByteOf turns
  // address units into a byte address, and the mapped check then covers all count bytes from
  // there.
  const uint64_t address = Number(addressText, "address", drive.Description().AddressLimit() - 1);
  const uint64_t byte = drive.ByteOf(address);
  if (!drive.Memory().IsMapped(byte, count)) throw CommandError("not mapped");
  return byte;
}

}  // namespace

void ControlCommands::Peek(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 2, 2, "peek A N");
  const uint64_t count = Number(w[2], "count", kMaxMemoryBytes);
  // A count of 0 is refused, and one peek returns at most 1 MiB.
  if (count == 0) throw CommandError("count must be at least 1");
  const uint64_t byte = MappedRange(sim_.DriveModel(), w[1], count);
  Ok(line, reply, HexDigits(sim_.DriveModel().ReadMemory(byte, count)));
}

void ControlCommands::Poke(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 2, 2, "poke A HEX");
  const Bytes bytes = Hex(w[2]);
  // The range length is the number of hex bytes, so the whole write must lie in mapped memory.
  const uint64_t byte = MappedRange(sim_.DriveModel(), w[1], bytes.size());
  sim_.DriveModel().Poke(byte, bytes);
  Ok(line, reply);
}

void ControlCommands::FillMem(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 3, 3, "fillmem A N BYTE");
  // Up to 64 MiB may be filled; the fill is built as one buffer of count bytes before Poke.
  const uint64_t count = Number(w[2], "count", uint64_t{64} << 20);
  const auto value = static_cast<uint8_t>(Number(w[3], "byte", 255));
  const uint64_t byte = MappedRange(sim_.DriveModel(), w[1], count);
  sim_.DriveModel().Poke(byte, Bytes(count, value));
  Ok(line, reply);
}

void ControlCommands::LoadMem(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 2, 2, "loadmem A FILE");
  std::ifstream in(w[2], std::ios::binary);
  if (!in) throw CommandError("cannot read " + w[2]);
  std::ostringstream content;
  // The whole file is read before the range check, so a file longer than the mapped space is
  // refused with nothing written. The reply data is the byte count.
  content << in.rdbuf();
  const std::string data = content.str();
  const uint64_t byte = MappedRange(sim_.DriveModel(), w[1], data.size());
  sim_.DriveModel().Poke(byte, Bytes(data.begin(), data.end()));
  Ok(line, reply, std::to_string(data.size()));
}

void ControlCommands::DumpMem(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 3, 3, "dumpmem A N FILE");
  const uint64_t count = Number(w[2], "count", uint64_t{64} << 20);
  const uint64_t byte = MappedRange(sim_.DriveModel(), w[1], count);
  // Memory is read before the file is opened. A failed open leaves the stream bad after write,
  // which gives "cannot write", and an existing file is truncated.
  const Bytes data = sim_.DriveModel().ReadMemory(byte, count);
  std::ofstream out(w[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw CommandError("cannot write " + w[3]);
  Ok(line, reply);
}

void ControlCommands::Info(const Words& w, const std::string& line, const Reply& reply) {
  if (w.size() < 3) throw CommandError("usage: info ADDR node=N [type=1] [text1=..] [text2=..] [text3=..] ...");
  std::string error;
  // w[1] is the address, and the key words start at index 2.
  const InfoBlock block = ParseInfoKeys(w, 2, error);
  if (!error.empty()) throw CommandError(error);
  // The block is encoded first so that its encoded size sets the range that must be mapped.
  const Bytes bytes = block.Encode();
  const uint64_t byte = MappedRange(sim_.DriveModel(), w[1], bytes.size());
  sim_.DriveModel().Poke(byte, bytes);
  Ok(line, reply);
}

void ControlCommands::InfoClear(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 0, 0, "info-clear");
  Drive& drive = sim_.DriveModel();
  const uint32_t unit = drive.Description().UnitBytes();
  // The bounds are inclusive address units. For example, first 10, last 11 and unit 2 set bytes 20
  // to 23 to 0xFF. Unmapped units are skipped without error, and writes go through Memory().Write
  // rather than Poke.
  for (uint64_t a = drive.Options().infoAreaFirst; a <= drive.Options().infoAreaLast; ++a) {
    const uint64_t byte = a * unit;
    if (drive.Memory().IsMapped(byte, unit)) drive.Memory().Write(byte, Bytes(unit, 0xFF));
  }
  Ok(line, reply);
}

// --- Line and simulator --------------------------------------------------------

// --- Parameters, message ring, recorder --------------------------------------

void ControlCommands::Param(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 2, 3, "param UPID VALUE [ram|rom|both]");
  const auto upid = static_cast<uint16_t>(Number(w[1], "UPID", 0xFFFF));
  // The copy defaults to Both when the fourth word is absent.
  ParamCopy copy = ParamCopy::Both;
  if (w.size() == 4) {
    if (w[3] == "ram") {
      copy = ParamCopy::Ram;
    } else if (w[3] == "rom") {
      copy = ParamCopy::Rom;
    } else if (w[3] != "both") {
      throw CommandError("copy must be ram, rom or both");
    }
  }
  // The value stays text and is parsed by SetValue, whose non-empty result is the error.
  if (auto error = sim_.DriveModel().Parameters().SetValue(upid, copy, w[2]); !error.empty()) {
    throw CommandError(error);
  }
  Ok(line, reply);
}

void ControlCommands::ParamQuery(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 1, 1, "param? UPID");
  std::string text;
  const auto upid = static_cast<uint16_t>(Number(w[1], "UPID", 0xFFFF));
  // ValueText fills text on success and returns error text otherwise.
  if (auto error = sim_.DriveModel().Parameters().ValueText(upid, text); !error.empty()) throw CommandError(error);
  Ok(line, reply, text);
}

void ControlCommands::Msg(const Words& w, const std::string& line, const Reply& reply) {
  NeedMessageRing();
  Arity(w, 2, 6, "msg ID VALUE [EXT0..EXT3]");
  std::array<uint16_t, 4> ext{};
  // Words 3 to 6 fill ext[0] to ext[3]; any EXT not given stays 0.
  for (size_t i = 3; i < w.size(); ++i) ext[i - 3] = static_cast<uint16_t>(Number(w[i], "EXT", 0xFFFF));
  sim_.DriveModel().Messages().Append(static_cast<uint16_t>(Number(w[1], "ID", 0xFFFF)),
                                      static_cast<uint16_t>(Number(w[2], "VALUE", 0xFFFF)), ext);
  Ok(line, reply);
}

// msg-burst N writes now; msg-during-read N inside the next ring read.
void ControlCommands::MsgCount(const Words& w, const std::string& line, const Reply& reply) {
  NeedMessageRing();
  Arity(w, 1, 1, "msg-burst|msg-during-read N");
  // Up to 100,000 messages are allowed; w[0] picks between writing now and writing during the next
  // ring read.
  const auto n = static_cast<uint32_t>(Number(w[1], "count", 100'000));
  if (w[0] == "msg-burst") {
    sim_.DriveModel().Messages().Burst(n);
  } else {
    sim_.DriveModel().Messages().WriteDuringRead(n);
  }
  Ok(line, reply);
}

void ControlCommands::MsgSize(const Words& w, const std::string& line, const Reply& reply) {
  NeedMessageRing();
  Arity(w, 1, 1, "msg-size N");
  // The size is bounded to 0..255 to fit the uint8_t argument.
  sim_.DriveModel().Messages().AnswerMsgSize(static_cast<uint8_t>(Number(w[1], "size", 255)));
  Ok(line, reply);
}

void ControlCommands::MsgClear(const Words& w, const std::string& line, const Reply& reply) {
  NeedMessageRing();
  Arity(w, 0, 0, "msg-clear");
  sim_.DriveModel().Messages().Clear();
  Ok(line, reply);
}

void ControlCommands::EpochStep(const Words& w, const std::string& line, const Reply& reply) {
  NeedMessageRing();
  Arity(w, 0, 0, "epoch-step");
  sim_.DriveModel().Messages().EpochStep();
  Ok(line, reply);
}

void ControlCommands::ScopeRingStart(const Words& w, const std::string& line, const Reply& reply) {
  NeedRecorder();
  Arity(w, 1, 1, "scope-ringstart S");
  // The ring start is bounded to 16 bits before the cast.
  sim_.DriveModel().Scope().SetRingStart(static_cast<uint16_t>(Number(w[1], "ring start", 0xFFFF)));
  Ok(line, reply);
}

void ControlCommands::ScopePeriod(const Words& w, const std::string& line, const Reply& reply) {
  NeedRecorder();
  NeedRs();
  Arity(w, 1, 1, "scope-period NS");
  const auto ns = static_cast<uint32_t>(Number(w[1], "period", 0xFFFFFFFF));
  // Zero is refused because a zero period is not positive; this command is limited to protocol rs.
  if (ns == 0) throw CommandError("period must be positive");
  sim_.DriveModel().Scope().SetBasePeriod(ns);
  Ok(line, reply);
}

void ControlCommands::ScopeTrigger(const Words& w, const std::string& line, const Reply& reply) {
  NeedRecorder();
  Arity(w, 0, 0, "scope-trigger");
  // Triggering is refused unless Active reports the recorder as armed.
  if (!sim_.DriveModel().Scope().Active()) throw CommandError("the recorder is not armed");
  sim_.DriveModel().Scope().TriggerNow();
  Ok(line, reply);
}

void ControlCommands::ScopeInfo(const Words& w, const std::string& line, const Reply& reply) {
  NeedRecorder();
  if (w.size() < 2) throw CommandError("usage: scope-info base=.. max=.. channels=.. triggers=..");
  // A copy of the current geometry is edited key by key. Configure then checks and applies the
  // whole, so any error leaves the recorder as it was.
  RecorderGeometry g = sim_.DriveModel().Scope().Geometry();
  for (size_t i = 1; i < w.size(); ++i) {
    auto kv = SplitKeyValue(w[i]);
    if (!kv) throw CommandError("expected key=value, got '" + w[i] + "'");
    const auto& [key, value] = *kv;
    if (const std::string error = SetRecorderKey(g, key, value); !error.empty()) throw CommandError(error);
  }
  if (auto error = sim_.DriveModel().Scope().Configure(g); !error.empty()) throw CommandError(error);
  Ok(line, reply);
}

void ControlCommands::ScopeNext(const Words& w, const std::string& line, const Reply& reply) {
  NeedRecorder();
  if (w.size() < 2) throw CommandError("usage: scope-next key=value...");
  // This starts from the current overrides, so keys not named keep their values; the result is
  // written back only after every word has parsed.
  RecorderOverrides next = sim_.DriveModel().Scope().Next();
  for (size_t i = 1; i < w.size(); ++i) {
    auto kv = SplitKeyValue(w[i]);
    if (!kv) throw CommandError("expected key=value, got '" + w[i] + "'");
    const auto& [key, value] = *kv;
    if (key == "status") {
      next.status = static_cast<uint16_t>(Number(value, "status", 0xFFFF));
    } else if (key == "ringstart") {
      next.ringStart = static_cast<uint16_t>(Number(value, "ringstart", 0xFFFF));
    } else if (key == "valid") {
      next.valid = static_cast<uint16_t>(Number(value, "valid", 0xFFFF));
    } else if (key == "trigpos") {
      const bool negative = !value.empty() && value[0] == '-';
      // The magnitude may reach 0x8000 only when negative. "-32768" gives -32768, which fits
      // int16_t, while "32768" is refused because positive values stop at 0x7FFF.
      const auto magnitude = Number(negative ? value.substr(1) : value, "trigpos", negative ? 0x8000 : 0x7FFF);
      next.trigPos = static_cast<int16_t>(negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude));
    } else if (key == "fill") {
      // These flags accept only 0 or 1, because the bound is 1.
      next.fill = Number(value, "fill", 1) != 0;
    } else if (key == "events") {
      next.events = Number(value, "events", 1) != 0;
    } else if (key == "never") {
      next.never = Number(value, "never", 1) != 0;
    } else {
      throw CommandError("unknown key " + key);
    }
  }
  sim_.DriveModel().Scope().Next() = next;
  Ok(line, reply);
}

void ControlCommands::Tp1Fault(const Words& w, const std::string& line, const Reply& reply) {
  NeedTp1();
  Arity(w, 1, 2, "tp1-fault header-sum|data-sum|chunk-nak|block-nak|silent [N]");
  auto fault = ParseTp1Fault(w[1]);
  if (!fault) throw CommandError("unknown tp1 fault " + w[1]);
  // The count is capped at 0x7FFFFFFF so that the int cast keeps its value; it defaults to 1.
  const uint64_t count = w.size() > 2 ? Number(w[2], "count", 0x7FFFFFFF) : 1;
  sim_.Tp1().ArmFault(*fault, static_cast<int>(count));
  Ok(line, reply);
}

void ControlCommands::HangUp(const Words& w, const std::string& line, const Reply& reply) {
  NeedLine();
  Arity(w, 0, 1, "hangup [MS]");
  // MS defaults to 0. Ok is not used, so the line is logged here and the reply is passed on to the
  // simulator.
  const auto ms = static_cast<uint32_t>(w.size() > 1 ? Number(w[1], "milliseconds", kMaxMs) : 0);
  sim_.Log().Line("CTRL", line);
  // Answered once the new line is there, so the client knows it can reopen.
  sim_.HangUp(ms, reply);
}

void ControlCommands::Termios(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 0, 0, "termios");
  const auto settings = sim_.Settings();
  // Settings gives no value while the line is closed.
  if (!settings) throw CommandError("the line is closed");
  Ok(line, reply, settings->Describe());
}

void ControlCommands::Stats(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 0, 0, "stats");
  Ok(line, reply, sim_.Stats().Describe());
}

void ControlCommands::StatsReset(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 0, 0, "stats-reset");
  // Counters are reset by assigning a default-constructed SimulatorStats.
  sim_.Stats() = SimulatorStats{};
  Ok(line, reply);
}

void ControlCommands::Mark(const Words& w, const std::string& line, const Reply& reply) {
  if (w.size() < 2) throw CommandError("usage: mark TEXT");
  // The text is cut from the raw line after the first occurrence of the command word, so spacing
  // inside it survives. For example, "mark  step 2" logs "step 2".
  const auto at = line.find(w[0]) + w[0].size();
  const auto text = line.find_first_not_of(" \t", at);
  sim_.Log().Line("MARK", line.substr(text));
  Ok(line, reply);
}

void ControlCommands::SaveState(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 0, 1, "save-state [FILE]");
  // Without FILE, the stateFile option is used, and an empty one is an error.
  const std::string path = w.size() > 1 ? w[1] : sim_.DriveModel().Options().stateFile;
  if (path.empty()) throw CommandError("no state file configured");
  if (auto error = sim_.SaveState(path); !error.empty()) throw CommandError(error);
  Ok(line, reply);
}

void ControlCommands::Quit(const Words& w, const std::string& line, const Reply& reply) {
  Arity(w, 0, 0, "quit");
  // Stop runs before the reply, and Ok still logs and answers afterwards.
  sim_.Stop();
  Ok(line, reply);
}

}  // namespace drivesim
