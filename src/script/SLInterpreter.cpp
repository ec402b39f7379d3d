#include "script/SLInterpreter.h"

#include "platform/Clock.h"
#include "runtime/Exception.h"
#include "script/SLContextImpl.h"
#include "script/Scalars.h"

bool TSLInterpreter::Run(TSLContext& context) { return Loop(context, Mode::kRun); }
bool TSLInterpreter::StepInto(TSLContext& context) { return Loop(context, Mode::kStepInto); }
bool TSLInterpreter::StepOver(TSLContext& context) { return Loop(context, Mode::kStepOver); }

void TSLInterpreter::Report(TSLObject* token) {
  if (debugEvent_) debugEvent_(token);
}

namespace {

// The debugger is shown identifiers, strings and numbers only.
TSLObject* Reportable(TSLObject* token) {
  if (dynamic_cast<TSLIdent*>(token) || dynamic_cast<TSLString*>(token) || dynamic_cast<TSLNumber*>(token))
    return token;
  return nullptr;
}

bool AtBreakpoint(TSLObject* token) {
  if (dynamic_cast<TSLIdent*>(token) == nullptr) return false;
  TDbgInfo* info = token->GetDbgInfo();
  return info != nullptr && info->GetBreakpoint();
}

// Reading the clock after every token would cost more than many tokens do.
constexpr int kStepsPerClockRead = 32;

}  // namespace

bool TSLInterpreter::Loop(TSLContext& base, Mode mode) {
  auto* found = dynamic_cast<TSLContextImplementation*>(&base);
  if (found == nullptr) throw Exception("TSLInterpreter: " + std::string(base.ClassName()) + " is not an interpreter context");
  TSLContextImplementation& context = *found;
  switch (context.GetState()) {
    case csIdle: throw Exception("interpreter called in idle state");
    case csFinished: throw Exception("interpreter called in finished state");
    case csWaiting: throw Exception("interpreter called in wait state");
    default: break;
  }
  context.SetWaitTimeout(kSLInfiniteWait);
  if (mode == Mode::kStepOver && context.GetState() == csRunning)
    context.SetSavedDepth(context.ExecutionStack().Count());
  if (context.GetState() == csSuspended || context.GetState() == csBreakpoint) context.SetState(csRunning);
  const int64_t start = platform::NowMs();
  for (int steps = 1;; ++steps) {
    switch (context.GetState()) {
      case csRunning: {
        context.Step();
        if (context.GetState() == csRunning) context.Advance();
        if (mode == Mode::kStepInto) {
          TSLTokenizer* top = context.TopTokenizer();
          Report(top ? Reportable(top->RawToken()) : nullptr);
        } else {
          if (context.GetState() == csFinished) return true;
          TSLTokenizer* top = context.TopTokenizer();
          if (context.GetState() == csRunning && top != nullptr && AtBreakpoint(top->RawToken())) {
            Report(top->RawToken());
            context.SetState(csBreakpoint);
            return false;
          }
        }
        break;
      }
      case csWaiting: throw Exception("interpreter called in wait state");
      case csContinued: context.FinishContinue(); break;
      default: context.SetState(csRunning); break;
    }
    const TSLContextState state = context.GetState();
    if (mode == Mode::kStepInto) return state == csFinished;
    if (mode == Mode::kStepOver) {
      if (state == csFinished) return true;
      if (state == csWaiting) return false;
      if (context.ExecutionStack().Count() <= context.GetSavedDepth()) {
        TSLTokenizer* top = context.TopTokenizer();
        Report(top ? Reportable(top->RawToken()) : nullptr);
        return false;
      }
    }
    if (state == csWaiting) return false;
    if (steps % kStepsPerClockRead == 0 && platform::NowMs() - start > kSliceMs) {
      context.SetState(csSuspended);
      return false;
    }
  }
}
