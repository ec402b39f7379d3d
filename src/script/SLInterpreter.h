#pragma once
// The one interpreter all contexts share: it advances a context token by
// token, in time slices of about 10 ms, until the context finishes, waits,
// stops at a breakpoint or the slice runs out. The script task calls it once
// per task step, so a long script never holds up the other tasks.
#include <functional>

#include "script/SLObject.h"

class TSLContextImplementation;
class TSLContext;

class TSLInterpreter : public TSLObject {
 public:
  // Milliseconds a slice may run; the slice ends once more have passed.
  static constexpr int64_t kSliceMs = 9;

  explicit TSLInterpreter(bool autoRelease) : TSLObject(autoRelease) {}
  const char* ClassName() const override { return "TSLInterpreter"; }

  // Each answers true when the context has finished. Errors nothing in the
  // script caught leave as exceptions (ESLRuntimeError for the script's
  // own, unknown names included); the context's FormatRuntimeError names
  // file and line.
  bool Run(TSLContext& context);
  bool StepInto(TSLContext& context);
  bool StepOver(TSLContext& context);

  // Told about the token a breakpoint or a single step stopped before.
  using TDebugEvent = std::function<void(TSLObject*)>;
  void SetDebugEvent(TDebugEvent event) { debugEvent_ = std::move(event); }

 private:
  enum class Mode { kRun, kStepInto, kStepOver };
  bool Loop(TSLContext& context, Mode mode);
  void Report(TSLObject* token);

  TDebugEvent debugEvent_;
};
