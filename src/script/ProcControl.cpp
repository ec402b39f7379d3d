// Built-in procedures of control flow: conditionals, loops, leaving blocks,
// exceptions and waiting. They push tokenizers; the context runs them.
#include <type_traits>

#include "script/SLBuiltins.h"
#include "script/ScriptErrors.h"
#include "script/ScriptTaskInterface.h"

using namespace slops;

namespace {

// Runs a block or procedure after the operands are gone.
void RunBlock(TSLContextImplementation& c, TSLRef<TSLBlock> block) { block->Execute(c); }

// Runs a block that is one of the operands, then drops the operands (also
// when it cannot run): its tokenizer holds it from then on, so the block
// needs no holder of its own in between.
void RunThenDrop(TSLContextImplementation& c, TSLBlock& block, int operands) {
  try {
    // If the block cannot start, the operands are still dropped before the error goes on, so the
    // stack is the same on both paths.
    block.Execute(c);
  } catch (...) {
    Drop(c, operands);
    throw;
  }
  Drop(c, operands);
}

template <bool withElse>
void Conditional(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // ChooseBranch reads the stack only through the two callbacks; one gives the block at a depth,
  // and the other gives a boolean at a depth and reports whether one was there.
  auto& stack = c.OperandStack();
  const TSLBranch branch = ChooseBranch(
      withElse, stack.Count(), [&](int index) { return SLCast<TSLBlock>(stack.Peek(index)); },
      [&](int index, bool& value) {
        auto* truth = SLCast<TSLBoolean>(stack.Peek(index));
        if (truth != nullptr) value = truth->GetValue();
        return truth != nullptr;
      });
  // Operand count of the chosen form, used below to remove the blocks and the condition.
  const int operands = OperandsOf(withElse ? TSLInlineOp::kIfElse : TSLInlineOp::kIf);
  switch (branch.verdict) {
    case TSLBranch::Verdict::kMissing:
      // branch.place is the depth of the missing or wrong operand, so the error names that
      // operand.
      Underflow(c, s, branch.place);
    case TSLBranch::Verdict::kNotABlock:
    case TSLBranch::Verdict::kNotATruth:
      WrongClass(s, branch.Expected(), Any(c, s, branch.place));
    // The condition chose no block to run: the operands are only removed.
    case TSLBranch::Verdict::kNone:
      Drop(c, operands);
      return;
    case TSLBranch::Verdict::kRun:
      RunThenDrop(c, *branch.block, operands);
      return;
  }
}

template <class Key>
void Case(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The fallback block is on top, the array of pairs below it, and the value below that. The
  // references keep all three alive once Drop removes them from the stack.
  TSLRef<TSLBlock> fallback(&Block(c, s, 0));
  TSLRef<TSLArray> pairs(&Arg<TSLArray>(c, s, 1, "TSLBlock"));
  TSLRef<Key> value(&Arg<Key>(c, s, 2, std::is_same_v<Key, TSLLongint> ? "TSLLongint" : "TSLString"));
  Drop(c, 3);
  // The pairs array alternates key and block; a trailing key without a block is never looked at.
  for (int i = 0; i + 1 < pairs->GetCount(); i += 2) {
    TSLObject* key = pairs->GetObjAtIndex(i);
    // A name used as a key is looked up in the context, so a key can be a defined constant.
    if (auto* ident = SLCast<TSLIdent>(key)) key = c.Lookup(ident->GetName());
    bool equal = false;
    // Integer keys match only integer values and string keys only string values; any other key
    // never matches.
    if constexpr (std::is_same_v<Key, TSLLongint>) {
      auto* number = SLCast<TSLLongint>(key);
      equal = number != nullptr && number->GetInteger() == value->GetInteger();
    } else {
      auto* text = SLCast<TSLString>(key);
      equal = text != nullptr && text->GetText() == value->GetText();
    }
    // The first matching key wins. For value 2 and pairs [1 {a} 2 {b}], the loop runs {b}.
    if (equal) {
      auto* block = SLCast<TSLBlock>(pairs->GetObjAtIndex(i + 1));
      if (block == nullptr) WrongClass(s, "TSLBlock", pairs->GetObjAtIndex(i + 1));
      RunBlock(c, TSLRef<TSLBlock>(block));
      return;
    }
  }
  // Runs only when no key matched.
  RunBlock(c, fallback);
}

void ExecIdent(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The new name object is kept alive by hold until the tokenizer pushed below has taken it.
  auto* name = new TSLIdent(false, Arg<TSLIdent>(c, s, 0, "TSLIdent").GetName(), true);
  TSLRef<TSLIdent> hold(name);
  // The name operand is gone before the tokenizer that runs it is pushed.
  Drop(c, 1);
  c.PushTokenizer(new TSLObjectTokenizer(false, name));
}
void ExecBlock(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLRef<TSLBlock> block(&Block(c, s, 0));
  Drop(c, 1);
  RunBlock(c, block);
}

void Repeat(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLRef<TSLBlock> block(&Block(c, s, 0));
  // The count is below the block; a negative count runs the block zero times.
  const int64_t count = Int(c, s, 1);
  Drop(c, 2);
  c.PushTokenizer(new TSLRepeatTokenizer(false, block.get(), count < 0 ? 0 : count));
}

void Loop(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLRef<TSLBlock> block(&Block(c, s, 0));
  Drop(c, 1);
  // Passes -1 where repeat passes a count clamped at zero, so this value never comes from repeat.
  c.PushTokenizer(new TSLRepeatTokenizer(false, block.get(), -1));
}

// Operands from the top are the body, then the limit, the step and the start, as in "start step
// limit body for".
void For(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLRef<TSLBlock> body(&Block(c, s, 0));
  TSLTokenizer* loop;
  // An integer limit picks the integer loop, with step and start taken as integers; any other
  // limit makes all three reals.
  if (auto* limit = SLCast<TSLLongint>(Any(c, s, 1))) {
    const int64_t step = Number(c, s, 2).GetInteger();
    const int64_t start = Number(c, s, 3).GetInteger();
    loop = new TSLForTokenizer(false, body.get(), start, step, limit->GetInteger());
  } else {
    const double limitValue = Real(c, s, 1), step = Real(c, s, 2), start = Real(c, s, 3);
    loop = new TSLForTokenizer(false, body.get(), start, step, limitValue);
  }
  // hold owns the new tokenizer until it is pushed, even while Drop removes the four operands.
  TSLRef<TSLTokenizer> hold(loop);
  Drop(c, 4);
  c.PushTokenizer(loop);
}

void Forall(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLRef<TSLBlock> body(&Block(c, s, 0));
  TSLRef<TSLCollection> collection(&Arg<TSLCollection>(c, s, 1, "TSLCollection"));
  Drop(c, 2);
  c.PushTokenizer(new TSLForallTokenizer(false, body.get(), collection.get()));
}

// Pops tokenizers down to and including the first one that accept() takes;
// without such a tokenizer nothing is popped and the message is raised.
template <bool (*accept)(const TSLTokenizer&)>
void LeaveThrough(TSLContextImplementation& c, const char* message) {
  auto& stack = c.ExecutionStack();
  int target = -1;
  // Searches from the top of the execution stack down, stopping at the nearest tokenizer that
  // accept() takes.
  for (int i = 0; i < stack.Count() && target < 0; ++i)
    if (accept(*static_cast<TSLTokenizer*>(stack.Peek(i)))) target = i;
  if (target < 0) throw ESLScriptError(message);
  // Pops target + 1 tokenizers, so the accepted one goes too.
  for (int i = 0; i <= target; ++i) {
    auto* top = static_cast<TSLTokenizer*>(stack.Peek(0));
    // A procedure call left this way takes its local dictionary with it.
    if (top->GetKind() == TSLTokenizer::Kind::kProc && static_cast<TSLProcTokenizer*>(top)->Started())
      c.DictionaryStack().CutTo(static_cast<TSLProcTokenizer*>(top)->DictionaryDepth());
    stack.Pop(false);
  }
}
// exitblock stops at the nearest block or loop, whichever comes first.
bool IsBlockOrLoop(const TSLTokenizer& t) { return t.IsBlockKind() || t.GetKind() == TSLTokenizer::Kind::kLoop; }
bool IsLoop(const TSLTokenizer& t) { return t.GetKind() == TSLTokenizer::Kind::kLoop; }

void ExitBlock(TSLContextImplementation& c, const TSLBuiltinProcedure&) {
  LeaveThrough<IsBlockOrLoop>(c, "exitblock called without enclosing block");
}
void ExitLoop(TSLContextImplementation& c, const TSLBuiltinProcedure&) {
  LeaveThrough<IsLoop>(c, "exitloop called without enclosing loop");
}

void ExitProc(TSLContextImplementation& c, const TSLBuiltinProcedure&) {
  auto& stack = c.ExecutionStack();
  int target = -1;
  for (int i = 0; i < stack.Count() && target < 0; ++i)
    if (static_cast<TSLTokenizer*>(stack.Peek(i))->GetKind() == TSLTokenizer::Kind::kProc) target = i;
  if (target < 0) throw ESLScriptError("exitproc called without enclosing procedure");
  // Pops only the tokenizers above the procedure; the procedure itself is kept.
  for (int i = 0; i < target; ++i) stack.Pop(false);
  // Moves the procedure to its end instead of popping it, so it finishes in its own way.
  static_cast<TSLProcTokenizer*>(stack.Peek(0))->MoveToEnd();
}

template <class Handler>
void Try(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The handler is on top and the body below it, as in "body handler tryexcept".
  TSLRef<TSLBlock> handler(&Block(c, s, 0));
  TSLRef<TSLBlock> body(&Block(c, s, 1));
  Drop(c, 2);
  // The handler goes below the try tokenizer, so it is the next one reached when the body's
  // tokenizer leaves.
  c.PushTokenizer(new Handler(false, handler.get()));
  // The try tokenizer records the operand and dictionary stack depths as they are after the two
  // blocks are dropped.
  c.PushTokenizer(new TSLTryTokenizer(false, body.get(), c.OperandStack().Count(), c.DictionaryStack().Count()));
}

void Raise(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Need(c, s, 1);
  c.RaiseTop();
}

void RaiseSE(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The message is copied out before its operand is dropped.
  const std::string message = Str(c, s, 0);
  Drop(c, 1);
  c.RaiseMessage(message);
}

void Wait(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Only phase 0 reads and drops the timeout and starts the wait.
  if (c.GetPhase() != 0) return;
  const int64_t timeout = Int(c, s, 0);
  Drop(c, 1);
  c.Wait(timeout);
}

// The owning task is marked aborted first: a tryexcept that catches the
// error below must not let the script's run end as a success.
void Abort(TSLContextImplementation& context, const TSLBuiltinProcedure&) {
  if (auto* task = static_cast<TScriptTaskInterface*>(context.GetOwnerTask())) task->Abort();
  throw ESLRuntimeError("script task aborted");
}

// Three waits of 100, 200 and 300 ms, one per phase.
void Test(TSLContextImplementation& c, const TSLBuiltinProcedure&) {
  // The phase counts the waits already made across the repeated calls of this procedure.
  const int32_t phase = c.GetPhase();
  // After the third wait, the phase goes back to 0 and the call returns without waiting.
  if (phase >= 3) {
    c.SetPhase(0);
    return;
  }
  c.SetPhase(phase + 1);
  // Phases 0, 1 and 2 wait 100, 200 and 300 ms, advancing the phase first.
  c.Wait(100 * (phase + 1));
}

}  // namespace

void slbuiltins::RegisterControl(TSLDictionary& system) {
  Define(system, "if", Conditional<false>);
  Define(system, "ifelse", Conditional<true>);
  // The class test looks at depth 2, where the value sits below the pairs and the fallback block.
  DefinePolymorph(system, "case", {{SLIsA<TSLLongint>, 2, Case<TSLLongint>}, {SLIsA<TSLString>, 2, Case<TSLString>}});
  // Names and blocks dispatch differently; a procedure goes down the same path as a block.
  DefinePolymorph(system, "exec", {{SLIsA<TSLIdent>, 0, ExecIdent}, {SLIsA<TSLBlock>, 0, ExecBlock}, {SLIsA<TSLProcedure>, 0, ExecBlock}});
  Define(system, "repeat", Repeat);
  Define(system, "loop", Loop);
  Define(system, "for", For);
  Define(system, "forall", Forall);
  Define(system, "exitblock", ExitBlock);
  Define(system, "exitloop", ExitLoop);
  Define(system, "exitproc", ExitProc);
  Define(system, "tryexcept", Try<TSLExceptTokenizer>);
  Define(system, "tryfinally", Try<TSLFinallyTokenizer>);
  Define(system, "raise", Raise);
  Define(system, "raisese", RaiseSE);
  Define(system, "wait", Wait);
  Define(system, "abort", Abort);
  Define(system, "test", Test);
}
