#pragma once
// Runs a script to its end without a script task: the interpreter is called
// slice after slice, a timed wait is slept through and resumed. For tools
// (sltool run) and tests; the program's scripts run in script tasks.
#include <functional>
#include <string>
#include <vector>

#include "script/SLContextImpl.h"
#include "script/SLRef.h"

class TStorageManager;
class TSLBlock;

struct TSLRunOutcome {
  bool ok = false;
  // The runtime error with file and line where known ("[x.sct, 3] Runtime
  // error: ...", or "Runtime error: ...").
  std::string error;
  // The final operand stack as object text, bottom first; a value object
  // text cannot hold (a host method) as "<class>".
  std::vector<std::string> stack;
};

class TSLHeadlessRun {
 public:
  explicit TSLHeadlessRun(TStorageManager& storage) : storage_(storage) {}

  // Where the script's "log" writes; without a sink the script has no "log".
  void SetLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }

  // Runs block in a new context of the storage manager.
  TSLRunOutcome Run(TSLBlock* block, const std::string& scriptName, bool withDebugInfo);
  // The script text is the contents of a block ("1 2 add"), decoded with
  // debug information.
  TSLRunOutcome RunText(const std::string& text, const std::string& scriptName = "-e");
  // The context of the last run (its stacks stay for inspection).
  TSLContextImplementation* LastContext() const { return context_.get(); }

 private:
  TStorageManager& storage_;
  std::function<void(const std::string&)> logSink_;
  TSLRef<TSLContextImplementation> context_;
};
