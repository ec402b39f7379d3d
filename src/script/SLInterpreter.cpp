/*
 * Advances an interpreter context for the three entry modes, which all share Loop. Loop refuses
 * idle, finished and waiting contexts. A plain run with no breakpoint set hands batches of steps
 * to the context. Otherwise it steps one token at a time, checking breakpoints, single-step stops
 * and the slice time. A suspended or breakpoint-stopped context resumes as running, so repeated
 * calls continue where the last slice ended.
 */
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
  if (SLCast<TSLIdent>(token) || SLCast<TSLString>(token) || SLCast<TSLNumber>(token))
    return token;
  return nullptr;
}

// The static AnyBreakpoint test comes first, so a token's debug info is read only when some
// breakpoint exists, and only identifiers can stop.
bool AtBreakpoint(TSLObject* token) {
  if (!TDbgInfo::AnyBreakpoint() || SLCast<TSLIdent>(token) == nullptr) return false;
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
  // Only a context that is already running records the starting execution depth; one resumed from
  // a breakpoint or suspension keeps the depth saved earlier.
  if (mode == Mode::kStepOver && context.GetState() == csRunning)
    context.SetSavedDepth(context.ExecutionStack().Count());
  if (context.GetState() == csSuspended || context.GetState() == csBreakpoint) context.SetState(csRunning);
  const int64_t start = platform::NowMs();
  for (int steps = 1;; ++steps) {
    // The batched path is chosen again on each pass, so a breakpoint set during a run moves the
    // next pass onto the per-token path.
    if (mode == Mode::kRun && context.GetState() == csRunning && !TDbgInfo::AnyBreakpoint()) {
      // The plain run, in batches between two readings of the clock; the
      // exits are those of the loop below.
      context.RunSteps(kStepsPerClockRead);
      const TSLContextState state = context.GetState();
      if (state == csFinished) return true;
      if (state == csWaiting) return false;
      TSLTokenizer* top = context.TopTokenizer();
      // The token the batch ended before is still tested for a breakpoint.
      if (state == csRunning && top != nullptr && AtBreakpoint(top->RawToken())) {
        Report(top->RawToken());
        context.SetState(csBreakpoint);
        return false;
      }
      // A continued context finishes its wait first (the loop below).
      if (state == csRunning && platform::NowMs() - start > kSliceMs) {
        context.SetState(csSuspended);
        return false;
      }
      continue;
    }
    switch (context.GetState()) {
      case csRunning: {
        context.Step();
        // A step that finished the script or started a wait does not advance the tokenizer.
        if (context.GetState() == csRunning) context.Advance();
        if (mode == Mode::kStepInto) {
          TSLTokenizer* top = context.TopTokenizer();
          // Step into reports each token, or nil when no tokenizer remains or the token is not an
          // identifier, string or number.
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
      // Example: step over starts at depth 3, and a called block pushes the depth to 4; the loop
      // keeps stepping until the count is back to 3 or less.
      if (context.ExecutionStack().Count() <= context.GetSavedDepth()) {
        TSLTokenizer* top = context.TopTokenizer();
        Report(top ? Reportable(top->RawToken()) : nullptr);
        return false;
      }
    }
    if (state == csWaiting) return false;
    // Example: with kSliceMs 9, a slice started at 1000 ms ends at the first step that is a
    // multiple of 32 after the clock passes 1009 ms.
    if (state == csRunning && steps % kStepsPerClockRead == 0 && platform::NowMs() - start > kSliceMs) {
      context.SetState(csSuspended);
      return false;
    }
  }
}
