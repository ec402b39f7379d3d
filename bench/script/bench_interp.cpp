// Interpreter speed beside Ghostscript, in one run: five workloads written
// once in our script language and once in PostScript. Ours runs in process
// through the headless runner (a context of the storage manager driven by the
// interpreter in its 10 ms slices, as a script task drives it); Ghostscript
// runs the PostScript from a temporary file. Its start-up (some 45 ms, and
// varying by several ms under load) is larger than some workloads, so it is
// not subtracted: Ghostscript runs the workload once and, in a second
// program, kExtraPasses times more, and the difference of the two times per
// extra pass is its figure. Both are measured in processor time (ours: this
// thread; Ghostscript: the child's user + system time), best of a few runs,
// so other load on the machine does not count against either; the runs of
// both take turns, so that a spell of load falls on both alike. Each run's
// result is checked, so a workload that stopped early cannot look fast.
//
// Goals: our time at most Ghostscript's on every workload, and a raise with
// its catch within 5 us. Without gs on the PATH our figures are printed alone.
// After the workloads, the cost of single kinds of tokens and of name
// resolution alone, to show where our time goes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Stats.h"
#include "script/RefObj.h"
#include "script/SLHeadlessRun.h"
#include "script/SLObject.h"
#include "script/SLRef.h"
#include "script/StorageManager.h"

namespace {

constexpr int kRuns = 5;
constexpr int kExtraPasses = 6;
constexpr double kRatioGoal = 1.0;
constexpr double kRaiseGoalUs = 5.0;

constexpr long kAddIterations = 10'000'000;
constexpr int kFibArgument = 25;           // fib(25) = 75025: 242,785 calls
constexpr int kNames = 200;
constexpr int kLookupPasses = 25'000;      // 5 million lookups
constexpr long kConversions = 500'000;     // each an integer and a real
constexpr long kRaises = 200'000;

struct Workload {
  std::string name;
  std::string ours;        // our script text (the contents of a block)
  std::string oursResult;  // the final operand stack as object text
  std::string postscript;  // prints its result with =
  std::string psResult;
  long operations = 0;     // raises, for the time per raise and catch
};

std::string NameDefinitions(const char* prefix, const char* suffix) {
  std::string text;
  for (int i = 0; i < kNames; ++i)
    text.append(prefix).append(std::to_string(i)).append(" ").append(std::to_string(i)).append(suffix);
  return text;
}

// Every one of the 200 names once per pass; pop costs the same on both sides.
std::string NameUses() {
  std::string text;
  for (int i = 0; i < kNames; ++i) text.append("n").append(std::to_string(i)).append(" pop ");
  return text;
}

std::vector<Workload> Workloads() {
  const std::string adds = std::to_string(kAddIterations);
  const std::string fib = std::to_string(kFibArgument);
  const std::string fibResult = "75025";
  const std::string passes = std::to_string(kLookupPasses);
  const std::string conversions = std::to_string(kConversions);
  const std::string raises = std::to_string(kRaises);
  std::vector<Workload> list;
  list.push_back({"integer add loop (10 M)", "0 " + adds + " [B 1 add ] repeat", adds,
                  "0 " + adds + " { 1 add } repeat =", adds, 0});
  // Plain blocks on the operand stack; PostScript procedures likewise.
  list.push_back({"fib " + fib + " without locals",
                  "/fib [B dup 2 lt [B ] [B dup 1 sub fib exch 2 sub fib add ] ifelse ] def " + fib + " fib",
                  fibResult,
                  "/fib { dup 2 lt { } { dup 1 sub fib exch 2 sub fib add } ifelse } def " + fib + " fib =",
                  fibResult, 0});
  // A procedure binds its parameter in a fresh local dictionary; PostScript
  // does the same by hand with dict begin ... end.
  list.push_back({"fib " + fib + " with locals",
                  "/fib [P [A /n ] n 2 lt [B n ] [B n 1 sub fib n 2 sub fib add ] ifelse /r exch def [A /r ] ] def " +
                      fib + " fib",
                  fibResult,
                  "/fib { 1 dict begin /n exch def n 2 lt { n } { n 1 sub fib n 2 sub fib add } ifelse end } def " +
                      fib + " fib =",
                  fibResult, 0});
  list.push_back({"name lookup (200 names)",
                  NameDefinitions("/n", " def ") + passes + " [B " + NameUses() + "] repeat n199", "199",
                  NameDefinitions("/n", " def ") + passes + " { " + NameUses() + "} repeat n199 =", "199", 0});
  list.push_back({"number to string",
                  "0 1 1 " + conversions + " [B dup cvs length exch 0.5 add cvs length add add ] for",
                  "0",  // replaced below: the sum of the text lengths
                  "0 1 1 " + conversions +
                      " { dup 20 string cvs length exch 0.5 add 20 string cvs length add add } for =",
                  "0", 0});
  // Ours raises the standard exception object; PostScript raises its own
  // standard error (the operator fails, errordict records it and stops),
  // which leaves the failed operator's operands behind for the handler.
  list.push_back({"raise and catch", "0 " + raises + " [B [B 'e' raisese ] [B pop 1 add ] tryexcept ] repeat", raises,
                  "0 " + raises + " { { 1 0 idiv } stopped { pop pop 1 add } if } repeat =", raises, kRaises});
  // Both print an integer as its digits and i + 0.5 as "i.5".
  long long lengths = 0;
  for (long i = 1; i <= kConversions; ++i) lengths += 2 * static_cast<long long>(std::to_string(i).size()) + 2;
  list[4].oursResult = list[4].psResult = std::to_string(lengths);
  return list;
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Best processor time of our interpreter on the workload in runs, or nothing
// (with the reason printed) when the script fails or answers wrongly.
std::optional<double> TimeOurs(TStorageManager& storage, const Workload& workload, int runs = kRuns) {
  TSLRef<TSLObject> script(storage.DecodeStored("[B " + workload.ours + "\n]", 0, false));
  auto* block = dynamic_cast<TSLBlock*>(script.get());
  if (block == nullptr) {
    std::printf("%-26s ours: the script text is not a block\n", workload.name.c_str());
    return std::nullopt;
  }
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    TSLHeadlessRun runner(storage);
    const double start = ThreadSeconds();
    const TSLRunOutcome outcome = runner.Run(block, "bench", false);
    best = std::min(best, ThreadSeconds() - start);
    const std::string answer = outcome.stack.empty() ? "" : outcome.stack.back();
    if (!outcome.ok || outcome.stack.size() != 1 || answer != workload.oursResult) {
      std::printf("%-26s ours: wrong outcome (%s%s), expected %s\n", workload.name.c_str(),
                  outcome.ok ? "stack top " : "", outcome.ok ? answer.c_str() : outcome.error.c_str(),
                  workload.oursResult.c_str());
      return std::nullopt;
    }
    slruntime::RefObjManager().DrainPool();
  }
  return best;
}

std::optional<std::string> FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string candidate = directories.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

struct ChildRun {
  bool ok = false;
  double seconds = 0;  // user + system time of the child
  std::string output;
  std::string error;
};

// Runs gs on the file, collecting its standard output and its processor time.
ChildRun RunGhostscript(const std::string& gs, const std::string& file) {
  ChildRun run;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    run.error = "pipe failed";
    return run;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    run.error = "fork failed";
    return run;
  }
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl(gs.c_str(), "gs", "-q", "-dNODISPLAY", "-dNOSAFER", "-dBATCH", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    run.output.append(buffer, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  run.seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!run.ok) run.error = "gs exited with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  while (!run.output.empty() && (run.output.back() == '\n' || run.output.back() == '\r')) run.output.pop_back();
  return run;
}

class Ghostscript {
 public:
  explicit Ghostscript(std::string gs) : gs_(std::move(gs)) {
    char name[] = "/tmp/bench_interp_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    close(fd);
    file_ = name;
  }
  ~Ghostscript() {
    if (!file_.empty()) std::filesystem::remove(file_);
  }

  bool Usable() const { return !file_.empty(); }

  // A workload's program, which prints its result with a final " =", and
  // the program of 1 + kExtraPasses passes, whose extra passes drop their
  // results; nothing (with the reason printed) for a program that does not
  // print so.
  std::optional<std::pair<std::string, std::string>> Programs(const Workload& workload) const {
    const std::string& program = workload.postscript;
    const std::string print = " =";
    if (program.size() < print.size() || program.compare(program.size() - print.size(), print.size(), print) != 0) {
      std::printf("%-26s gs: the program does not end by printing its result\n", workload.name.c_str());
      return std::nullopt;
    }
    std::string repeated;
    for (int i = 0; i < kExtraPasses; ++i) repeated += program.substr(0, program.size() - print.size()) + " pop\n";
    repeated += program;
    return std::make_pair(program, repeated);
  }

  // Best time of the program, start-up included, or nothing when a run fails
  // or prints something else than expected.
  std::optional<double> Time(const std::string& program, const std::string& expected, int runs,
                             const std::string& label) {
    if (!Write(program)) {
      std::printf("%-26s gs: cannot write %s\n", label.c_str(), file_.c_str());
      return std::nullopt;
    }
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
      const ChildRun run = RunGhostscript(gs_, file_);
      if (!run.ok || run.output != expected) {
        std::printf("%-26s gs: %s, printed '%s', expected '%s'\n", label.c_str(),
                    run.ok ? "wrong result" : run.error.c_str(), run.output.c_str(), expected.c_str());
        return std::nullopt;
      }
      best = std::min(best, run.seconds);
    }
    return best;
  }

 private:
  bool Write(const std::string& program) {
    FILE* out = std::fopen(file_.c_str(), "w");
    if (out == nullptr) return false;
    const bool written = std::fwrite(program.data(), 1, program.size(), out) == program.size();
    return std::fclose(out) == 0 && written;
  }

  std::string gs_;
  std::string file_;
};

// Where our time goes: the cost of one pass of small loop bodies, each adding
// one kind of token to the one before, in ns per pass.
void Breakdown(TStorageManager& storage) {
  constexpr long kPasses = 2'000'000;
  const std::string passes = std::to_string(kPasses);
  const struct {
    const char* what;
    std::string script;
  } bodies[] = {
      {"empty loop pass", "0 " + passes + " [B ] repeat"},
      {"+ literal 1, pop", "0 " + passes + " [B 1 pop ] repeat"},
      {"+ global name g, pop", "/g 1 def 0 " + passes + " [B g pop 1 pop ] repeat"},
      {"1 add (no pop)", "0 " + passes + " [B 1 add ] repeat 0 mul"},
      {"1 cvs pop", "0 " + passes + " [B 1 cvs pop ] repeat"},
  };
  std::printf("where our time goes (ns per loop pass):\n");
  for (const auto& body : bodies) {
    const Workload probe{body.what, body.script, "0", "", "", 0};
    if (const auto seconds = TimeOurs(storage, probe))
      std::printf("  %-26s %8.1f\n", body.what, *seconds / kPasses * 1e9);
  }
  // The name resolution alone, in a context after a run that defined the
  // 200 names in its top dictionary.
  TSLHeadlessRun runner(storage);
  if (!runner.RunText(NameDefinitions("/n", " def ")).ok) return;
  TSLContextImplementation& context = *runner.LastContext();
  std::printf("name resolution alone (ns per lookup):\n");
  for (const char* name : {"n199", "pop", "repeat"}) {
    constexpr int kLookups = 2'000'000;
    const double start = ThreadSeconds();
    TSLObject* last = nullptr;
    for (int i = 0; i < kLookups; ++i) last = context.Lookup(name);
    const double seconds = ThreadSeconds() - start;
    if (last == nullptr) return;
    std::printf("  %-26s %8.1f\n", name, seconds / kLookups * 1e9);
  }
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures as they come, also through a pipe
  TStorageManager storage("/tmp/");
  std::optional<Ghostscript> ghostscript;
  if (const auto gs = FindOnPath("gs")) {
    ghostscript.emplace(*gs);
    if (ghostscript->Usable())
      std::printf("Ghostscript %s: time per pass from runs of 1 and %d passes\n", gs->c_str(), 1 + kExtraPasses);
    else
      ghostscript.reset();
  } else {
    std::printf("Ghostscript (gs) is not installed: our figures alone (make bench installs it)\n");
  }
  std::printf("%-26s %10s %10s %7s\n", "workload", "ours ms", "gs ms", "ratio");

  // Missed goals are reported, not failed; a workload that cannot run is.
  bool allRan = true;
  for (const Workload& workload : Workloads()) {
    const auto programs = ghostscript ? ghostscript->Programs(workload) : std::nullopt;
    std::optional<double> ours, once, more;
    bool ran = true, theirsRan = programs.has_value();
    for (int round = 0; round < kRuns && ran; ++round) {
      const std::optional<double> mine = TimeOurs(storage, workload, 1);
      ran = mine.has_value();
      if (ran) ours = std::min(ours.value_or(*mine), *mine);
      if (!ran || !theirsRan) continue;
      const auto first = ghostscript->Time(programs->first, workload.psResult, 1, workload.name);
      const auto second = first ? ghostscript->Time(programs->second, workload.psResult, 1, workload.name) : std::nullopt;
      theirsRan = second.has_value();
      if (!theirsRan) continue;
      once = std::min(once.value_or(*first), *first);
      more = std::min(more.value_or(*second), *second);
    }
    if (!ran) {
      allRan = false;
      continue;
    }
    std::optional<double> theirs;
    if (theirsRan && once && more) theirs = std::max((*more - *once) / kExtraPasses, 1e-6);
    if (theirs) {
      const double ratio = *ours / *theirs;
      std::printf("%-26s %10.1f %10.1f %7.2f  (goal <= %.1f)  %s\n", workload.name.c_str(), *ours * 1e3,
                  *theirs * 1e3, ratio, kRatioGoal, bench::Verdict(ratio <= kRatioGoal));
    } else {
      std::printf("%-26s %10.1f %10s\n", workload.name.c_str(), *ours * 1e3, "-");
    }
    if (workload.operations > 0) {
      const double perRaise = *ours / static_cast<double>(workload.operations) * 1e6;
      std::printf("%-26s %10.2f us per raise and catch  (goal <= %.0f us)  %s", "", perRaise, kRaiseGoalUs,
                  bench::Verdict(perRaise <= kRaiseGoalUs));
      if (theirs)
        std::printf("   gs: %.2f us", *theirs / static_cast<double>(workload.operations) * 1e6);
      std::printf("\n");
    }
  }
  Breakdown(storage);
  return allRan ? 0 : 1;
}
