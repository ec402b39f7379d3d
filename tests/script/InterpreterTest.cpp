// The interpreter and its contexts: states, procedures, exceptions, name
// lookup, time slices, waits and host continuation, nesting limits and error
// locations.
#include <gtest/gtest.h>

#include "script/SLArray.h"
#include "script/SLContextImpl.h"
#include "script/SLInternalProcedure.h"
#include "script/SLInterpreter.h"
#include "script/ScriptErrors.h"
#include "tests/runtime/TaskTestKit.h"
#include "tests/script/InterpTestKit.h"

namespace {

class InterpreterTest : public InterpTest {
 protected:
  // A new context with the block of text pushed.
  TSLRef<TSLContextImplementation> Prepare(const std::string& text) {
    TSLRef<TSLContextImplementation> context = Storage().CreateContext(false);
    TSLRef<TSLObject> block(Storage().DecodeStored("[B " + text + " ]", 0, true));
    context->PushBlock(static_cast<TSLBlock*>(block.get()));
    return context;
  }
  std::string StackOf(TSLContextImplementation& context) {
    std::string joined;
    for (int i = context.OperandStack().Count() - 1; i >= 0; --i) {
      std::string text = Storage().ObjectToText(context.OperandStack().Peek(i));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      joined += (joined.empty() ? "" : " ") + text;
    }
    return joined;
  }
  // Runs slices until the context finishes or waits.
  void RunToRest(TSLContextImplementation& context) {
    while (!Storage().Interpreter().Run(context) && context.GetState() != csWaiting) {
    }
  }
};

TEST_F(InterpreterTest, StatesOfARun) {
  TSLRef<TSLContextImplementation> context = Storage().CreateContext(false);
  EXPECT_EQ(context->GetState(), csIdle);
  EXPECT_EQ(RaisedText([&] { Storage().Interpreter().Run(*context); }), "interpreter called in idle state");
  TSLRef<TSLObject> block(Storage().DecodeStored("[B 1 2 add ]", 0, false));
  context->PushBlock(static_cast<TSLBlock*>(block.get()));
  EXPECT_EQ(context->GetState(), csRunning);
  EXPECT_EQ(RaisedText([&] { context->PushBlock(static_cast<TSLBlock*>(block.get())); }),
            "PushBlock is only allowed in finished or idle state");
  EXPECT_TRUE(Storage().Interpreter().Run(*context));
  EXPECT_EQ(context->GetState(), csFinished);
  EXPECT_EQ(StackOf(*context), "3");
  EXPECT_EQ(RaisedText([&] { Storage().Interpreter().Run(*context); }), "interpreter called in finished state");
  // A finished context takes the next script.
  context->PushBlock(static_cast<TSLBlock*>(block.get()));
  EXPECT_TRUE(Storage().Interpreter().Run(*context));
  EXPECT_EQ(StackOf(*context), "3 3");
  EXPECT_EQ(context->DictionaryStack().Count(), 3);
}

TEST_F(InterpreterTest, ProcedureCallsBindParametersAndLeaveOnlyResults) {
  EXPECT_EQ(Run("[P [A /a /b ] /r a b sub def 7 [A /r ] ] /f exch def 5 3 f"), "2");
  // The local dictionary is gone after the call.
  EXPECT_EQ(Run("[P [A /a ] [A ] ] /f exch def 1 f /a gknown"), "#0");
  EXPECT_EQ(Run("[P [A /a ] 1 exitproc 2 [A /a ] ] /f exch def 9 f"), "9");
  // Results come from the call's own dictionary even when the body ended it.
  EXPECT_EQ(Run("[P [A /a ] end [A /a ] ] /f exch def 5 f currentdict /a known"), "5 #0");
  // Leaving a procedure through exitloop takes its local dictionary along.
  EXPECT_EQ(Run("[P [A /a ] [B exitloop ] exec [A ] ] /f exch def [B 4 f ] loop currentdict /a known"), "#0");
  EXPECT_EQ(Run("[P [A /a /b ] [A ] ] /f exch def 1 f"),
            "!TSLProcTokenizer.GetNextToken: procedure needs 2 operands, the stack holds 1");
  EXPECT_EQ(Run("[P [A ] [A /nope ] ] /f exch def f"), "!TSLDictionary error: no object named nope");
  EXPECT_EQ(Run("[P 1 [A ] ] /f exch def f"), "!TSLProcTokenizer.Init: Invalid Procedure(first object is not of type TSLArray)");
  EXPECT_EQ(Run("[P [A ] 1 ] /f exch def [B f ] [B /Msg get ] tryexcept"),
            "'TSLProcTokenizer.Init: Invalid Procedure(last object is not of type TSLArray)'");
}

TEST_F(InterpreterTest, ExceptionsUnwindToTheirHandler) {
  EXPECT_EQ(Run("1 [B 2 3 1 0 idiv ] [B /Msg get ] tryexcept"), "1 'TSLIdivProcedure.Execute: division by zero'");
  // Errors of fetching a token (resolving a name, starting or ending a
  // procedure call) are caught like those of executed built-ins, with the
  // same texts as when nothing catches them.
  const SnippetCase fetchErrors[] = {
      {"[B nosuchname ] [B /Msg get ] tryexcept", "'object with name @'nosuchname@' not found'"},
      {"/d [D /e 1 ] def [B d.e.f ] [B /Msg get ] tryexcept", "'object with name @'d.e.f@' not found'"},
      {"[B zz:v ] [B /Msg get ] tryexcept", "'object with name @'zz:v@' not found'"},
      {"[B Global:nothing ] [B /Msg get ] tryexcept", "'object with name @'Global:nothing@' not found'"},
      {"/f [B 1 nosuch 2 ] def 7 [B 8 f ] [B /Msg get ] tryexcept",
       "7 'object with name @'nosuch@' not found'"},
      {"[P [A /a /b ] [A ] ] /f exch def [B 1 f ] [B /Msg get ] tryexcept",
       "'TSLProcTokenizer.GetNextToken: procedure needs 2 operands, the stack holds 1'"},
      {"[P [A ] [A /nope ] ] /f exch def [B f ] [B /Msg get ] tryexcept", "'TSLDictionary error: no object named nope'"},
      {"0 3 [B [B nosuch ] [B pop 1 add ] tryexcept ] repeat", "3"},
      {"[B [B nosuch ] [B /ran true def ] tryfinally ] [B /Msg get ] tryexcept ran",
       "'object with name @'nosuch@' not found' #1"},
      {"[B 1 0 idiv ] [B pop nosuch ] tryexcept", "!object with name 'nosuch' not found"},
  };
  for (const SnippetCase& c : fetchErrors) EXPECT_EQ(Run(c.script), c.expected) << c.script;
  // Every handled error of a run is catchable, not only the first.
  EXPECT_EQ(Run("0 3 [B [B 1 0 idiv ] [B pop 1 add ] tryexcept ] repeat"), "3");
  EXPECT_EQ(Run("[B [B 1 0 idiv ] [B raise ] tryexcept ] [B /Msg get ] tryexcept"),
            "'TSLIdivProcedure.Execute: division by zero'");
  // exitblock inside a protected block leaves that block only.
  EXPECT_EQ(Run("[B 1 exitblock 2 ] [B 'x' ] tryexcept 3"), "1 3");
  // A dictionary begun inside the try block is ended by the exception.
  EXPECT_EQ(Run("[B [D ] begin 'e' raisese ] [B pop ] tryexcept currentdict /Msg known"), "#0");
  // A host error while a host error is handled ends the run.
  EXPECT_EQ(Run("[B 1 0 idiv ] [B pop 1 0 mod ] tryexcept"), "!TSLModProcedure.Execute: division by zero");
}

TEST_F(InterpreterTest, LeavingWithoutATargetRaisesWithoutUnwinding) {
  // A script that is a procedure has no enclosing block.
  TSLRef<TSLContextImplementation> context = Storage().CreateContext(false);
  TSLRef<TSLObject> script(Storage().DecodeStored("[P [A ] 1 exitblock [A ] ]", 0, false));
  context->PushBlock(static_cast<TSLBlock*>(script.get()));
  EXPECT_EQ(RaisedText([&] { Storage().Interpreter().Run(*context); }), "exitblock called without enclosing block");
  // With a handler further out the exception is caught there.
  EXPECT_EQ(Run("[B [B exitloop ] exec ] [B /Msg get ] tryexcept"), "'exitloop called without enclosing loop'");
}

TEST_F(InterpreterTest, NamesResolveThroughNamespacesAndPaths) {
  EXPECT_EQ(Run("/d [D /e [D /f 8 ] ] def /d:x 1 def"), "!namespace 'd' not found");
  EXPECT_EQ(Run("'ns' cnamespace /ns:inner [D ] def /ns:inner.v 5 def ns:inner.v"), "5");
  EXPECT_EQ(Run("/add 1 def add 2 System:add"), "3");
  EXPECT_EQ(Run("Global:nothing"), "!object with name 'Global:nothing' not found");
  // Paths from the dictionary stack, the innermost definition first.
  EXPECT_EQ(Run("/d [D /e [D /f 8 ] ] def d.e.f [D /d 3 ] begin d end"), "8 3");
  EXPECT_EQ(Run("/d [D /e 1 ] def d.e.f"), "!object with name 'd.e.f' not found");
  EXPECT_EQ(Run("/d [D /e 1 ] def d.x"), "!object with name 'd.x' not found");
}

// Names run again and again remember what they resolved to; every change
// that gives them another meaning must be seen at the next use.
TEST_F(InterpreterTest, RememberedNamesFollowEveryChange) {
  const struct {
    const char* script;
    const char* stack;
  } cases[] = {
      {"/x 1 def 0 3 [B x add /x 10 def ] repeat", "21"},
      // A dictionary pushed and popped, its names in another case.
      {"/x 1 def /d [D /X 2 ] def [B x ] /b exch def b d begin b end b", "1 2 1"},
      {"/x 1 def /d [D /x 2 ] def 0 2 [B x add d begin x add end x add ] repeat", "8"},
      {"/x 1 def [D /x 2 ] begin 0 2 [B x add currentdict /x known [B currentdict /x undef ] if ] repeat end", "3"},
      // Parameters shadow a global name during the call only.
      {"/n 7 def /p [P [A /n ] n /r exch def [A /r ] ] def 1 p n 2 p n", "1 7 2 7"},
      // Paths and namespaces see changes inside dictionaries off the stack.
      {"/d [D /e 1 ] def 0 2 [B d.e add d /e 5 puts ] repeat", "6"},
      {"'ns' cnamespace /ns:v 1 def 0 2 [B ns:v add /ns:v 4 def ] repeat", "5"},
      // Code that changes what is running: its own element, its own name.
      {"/b [B currentdict /b get 5 0 put 'y' ] def b", "'y'"},
      {"/p [B currentdict /p undef 'gone' ] def p", "'gone'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.script), c.stack) << c.script;
}

TEST_F(InterpreterTest, DeepNestingEndsInAnErrorNotACrash) {
  EXPECT_EQ(Run("/f [B f ] def [B f ] [B /Msg get ] tryexcept"),
            "'TSLContextImplementation.PushTokenizer: execution stack overflow (more than 10000 nested blocks, loops "
            "or procedure calls)'");
  // Recursion that stays below the limit works.
  EXPECT_EQ(Run("[P [A /n ] n 0 gt [B n 1 sub f ] if [A ] ] /f exch def 2000 f 'done'"), "'done'");
}

// Stacks that a script fills without end stop at their limits with an error
// the script can catch, instead of taking the machine's memory.
TEST_F(InterpreterTest, StacksFilledWithoutEndEndInAnError) {
  EXPECT_EQ(Run("[B [B 1 dict begin ] loop ] [B /Msg get ] tryexcept"),
            "'dictionary stack overflow (more than 100000 dictionaries)'");
  EXPECT_EQ(Run("[B 1 [B dup ] loop ] [B /Msg get ] tryexcept"),
            "'operand stack overflow (more than 1000000 operands)'");
  EXPECT_EQ(Run("[B [B 'a' ] loop ] [B /Msg get ] tryexcept"),
            "'operand stack overflow (more than 1000000 operands)'");
  // Uncaught, the run ends with the full stack left to show.
  const TSLRunOutcome outcome = Runner().RunText("[B 7 ] loop", "fill.sct");
  EXPECT_EQ(outcome.error, "[fill.sct, 1] Runtime error: operand stack overflow (more than 1000000 operands)");
  ASSERT_EQ(outcome.stack.size(), 1000000u);
  EXPECT_EQ(outcome.stack.back(), "7");
}

TEST_F(InterpreterTest, ErrorsCarryScriptNameAndLine) {
  const TSLRunOutcome outcome = Runner().RunText("1\n2\n  'a' 1 add\n", "demo.sct");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "[demo.sct, 3] Runtime error: TSLAddProcedure.Execute: invalid typecast (TSLLongint is not a TSLString)");
  // A handled error does not lend its line to a later one; an error passing
  // through a finally block keeps its own.
  EXPECT_EQ(Runner().RunText("[B 1 0 idiv ] [B pop ] tryexcept\nnosuch", "demo.sct").error,
            "[demo.sct, 2] Runtime error: object with name 'nosuch' not found");
  EXPECT_EQ(Runner().RunText("[B\n1 0 idiv ] [B\n2 ] tryfinally", "demo.sct").error,
            "[demo.sct, 2] Runtime error: TSLIdivProcedure.Execute: division by zero");
  EXPECT_EQ(Runner().RunText("[B\nnosuch ] [B\n2 ] tryfinally", "demo.sct").error,
            "[demo.sct, 2] Runtime error: object with name 'nosuch' not found");
  // A call that fails before its first token fails where it was called.
  EXPECT_EQ(Runner().RunText("/f [P [A /a ] [A ] ] def\n\nf", "demo.sct").error,
            "[demo.sct, 3] Runtime error: TSLProcTokenizer.GetNextToken: procedure needs 1 operands, the stack holds 0");
  TSLRef<TSLObject> block(Storage().DecodeStored("[B 1 0 idiv ]", 0, false));
  const TSLRunOutcome plain = Runner().Run(static_cast<TSLBlock*>(block.get()), "x", false);
  EXPECT_EQ(plain.error, "Runtime error: TSLIdivProcedure.Execute: division by zero");
}

TEST_F(InterpreterTest, LongLoopYieldsToOtherTasks) {
  // Long enough to outlast several slices also in an optimised build.
  TSLRef<TSLContextImplementation> context = Prepare("0 1 1 3000000 [B add ] for");
  TaskTestKit kit;
  int slices = 0, otherSteps = 0, stepsWhileRunning = 0;
  bool finished = false;
  kit.Spawn([&](TMxTask& task) {
    ++slices;
    if (Storage().Interpreter().Run(*context)) {
      finished = true;
      task.Terminate();
    } else {
      EXPECT_EQ(context->GetState(), csSuspended);
    }
  });
  kit.Spawn([&](TMxTask& task) {
    ++otherSteps;
    if (!finished) ++stepsWhileRunning;
    if (finished) task.Terminate();
  });
  ASSERT_TRUE(kit.RunUntil([&] { return finished; }, 20000));
  EXPECT_GT(slices, 1);
  EXPECT_GT(stepsWhileRunning, 1) << "the other task ran while the script was running";
  EXPECT_EQ(StackOf(*context), "4500001500000");
}

// A host procedure that waits for a reply: its first run starts the request
// and waits, the host calls Continue when the reply arrives.
class TWaitingRequest : public TSLInternalProcedure {
 public:
  TWaitingRequest() : TSLInternalProcedure(false) {}
  const char* ClassName() const override { return "TWaitingRequest"; }
  void Execute(TSLContext& context) override {
    ++calls;
    context.GetContextInterface().Wait(kSLInfiniteWait);
  }
  int calls = 0;
};

TEST_F(InterpreterTest, WaitEndsByContinueFromTheHost) {
  auto* request = new TWaitingRequest();
  Storage().RegisterProcedure("request", request);
  TSLRef<TSLContextImplementation> context = Prepare("1 request 2");
  intptr_t continuedWith = 0;
  context->SetOnContinue([&](TSLContext&, intptr_t argument) { continuedWith = argument; });
  EXPECT_FALSE(Storage().Interpreter().Run(*context));
  EXPECT_EQ(context->GetState(), csWaiting);
  EXPECT_EQ(context->GetWaitTimeout(), kSLInfiniteWait);
  EXPECT_EQ(RaisedText([&] { Storage().Interpreter().Run(*context); }), "interpreter called in wait state");
  EXPECT_EQ(RaisedText([&] { context->Wait(5); }), "wait called while in wait state");
  context->GetContextInterface().Continue(42);
  EXPECT_EQ(continuedWith, 42);
  EXPECT_EQ(context->GetState(), csContinued);
  EXPECT_EQ(RaisedText([&] { context->Resume(0); }), "resume called while not in wait state");
  EXPECT_TRUE(Storage().Interpreter().Run(*context));
  EXPECT_EQ(StackOf(*context), "1 2");
  EXPECT_EQ(request->calls, 1) << "a wait in phase 0 is not run again";
}

// A host whose reply is there at once continues inside the call.
class TAnsweredRequest : public TWaitingRequest {
 public:
  void Execute(TSLContext& context) override {
    TWaitingRequest::Execute(context);
    context.GetContextInterface().Continue(0);
  }
};

TEST_F(InterpreterTest, AWaitContinuedAtOnceGoesOnInTheSameRun) {
  auto* request = new TAnsweredRequest();
  Storage().RegisterProcedure("request", request);
  TSLRef<TSLContextImplementation> context = Prepare("1 request 2 request 3");
  EXPECT_TRUE(Storage().Interpreter().Run(*context));
  EXPECT_EQ(StackOf(*context), "1 2 3");
  EXPECT_EQ(request->calls, 2);
}

TEST_F(InterpreterTest, PhasesRunAProcedureAgainAfterEachWait) {
  TSLRef<TSLContextImplementation> context = Prepare("1 test 2");
  std::vector<int64_t> waits;
  for (;;) {
    if (Storage().Interpreter().Run(*context)) break;
    ASSERT_EQ(context->GetState(), csWaiting);
    waits.push_back(context->GetWaitTimeout());
    context->Resume(0);
  }
  EXPECT_EQ(waits, (std::vector<int64_t>{100, 200, 300}));
  EXPECT_EQ(StackOf(*context), "1 2");
}

// A multi-step host procedure: phase 0 pushes an argument and executes a
// script procedure by name, phase 1 takes its result.
class TCallingProcedure : public TSLInternalProcedure {
 public:
  TCallingProcedure() : TSLInternalProcedure(false) {}
  const char* ClassName() const override { return "TCallingProcedure"; }
  void Execute(TSLContext& context) override {
    TContextInterface& api = context.GetContextInterface();
    if (api.GetPhase() == 0) {
      api.SetPhase(1);
      api.PushInteger(20);
      api.ExecuteName("double");
      return;
    }
    api.SetPhase(0);
    api.PushString("got " + std::to_string(api.PopInteger()));
  }
};

TEST_F(InterpreterTest, ProceduresCallScriptCodeByName) {
  Storage().RegisterProcedure("calling", new TCallingProcedure());
  EXPECT_EQ(Run("/double [B 2 mul ] def calling 'after'"), "'got 40' 'after'");
}

TEST_F(InterpreterTest, ContextInterfacePopsOnlyTheExactClass) {
  TSLRef<TSLContextImplementation> context = Storage().CreateContext(false);
  TContextInterface& api = context->GetContextInterface();
  api.PushReal(1.5);
  EXPECT_TRUE(api.TopIsReal());
  EXPECT_FALSE(api.TopIsInteger());
  EXPECT_EQ(RaisedText([&] { api.PopInteger(); }),
            "TContextInterfaceImplementation.PopInteger: invalid typecast (TSLDouble is not a TSLLongint)");
  EXPECT_EQ(api.PopReal(), 1.5);
  EXPECT_EQ(RaisedText([&] { api.PopString(); }), "TContextInterfaceImplementation.PopString: the operand stack is empty");
  api.PushName("abc");
  EXPECT_EQ(api.PopName(), "abc");
  api.PushBoolean(true);
  EXPECT_TRUE(api.PopBoolean());
}

// The run loop makes stretches of plain steps (literals, stack and integer
// built-ins, if and ifelse, block calls and ends) on plain values, which
// become objects only when something else looks. Every script ends exactly
// as when it runs token by token, as a breakpoint set anywhere makes it.
TEST_F(InterpreterTest, StretchesOfPlainStepsEndAsSingleSteps) {
  const SnippetCase cases[] = {
      {"1 2 add 5 sub 3 3 lt 3 3 le 3 3 gt 3 3 ge", "-2 #0 #1 #0 #1"},
      {"9223372036854775807 1 add 1 2 exch pop", "-9223372036854775808 2"},
      // Values in a stretch meet a procedure as objects of their own...
      {"/x 5 def x dup 7 assign x", "5 7 5"},
      // ...while a literal stays the object in the code.
      {"/b [B 5 ] def b /y exch def y 9 assign b", "9 9"},
      {"/v 4 def v v add", "8"},
      {"true [B 1 ] [B 2 ] ifelse false [B 3 ] if 1 2 lt [B 4 ] if 1 2 gt [B ] [B ] ifelse", "1 4"},
      {"/f [B dup 0 gt [B 1 sub f ] if ] def 5 f", "0"},
      {"/g [B 1 add ] def /h [B g g ] def 0 h h", "4"},
      {"/p [P [A /n ] n n add [A ] ] def true [B 2 p ] if 7", "7"},
      {"0 10 [B 2 add ] repeat", "20"},
      // More values than a stretch holds, then operands from below it.
      {"0 40 [B 1 ] repeat 40 [B add ] repeat", "40"},
      {"1 2 3 'a' pop add add", "6"},
      // Whatever a stretch cannot do goes to the procedure, errors included.
      {"1 2.5 add 1 'a' add", "!TSLAddProcedure.Execute: invalid typecast (TSLString is not a TSLNumber)"},
      {"1 [B 2 ] [B 3 ] ifelse", "!TSLIfelseProcedure.Execute: invalid typecast (TSLLongint is not a TSLBoolean)"},
      {"true [A 2 ] [B 3 ] ifelse", "!TSLIfelseProcedure.Execute: invalid typecast (TSLArray is not a TSLBlock)"},
      {"1 add", "!TSLAddProcedure.Execute: stack underflow (2 operands needed, 1 on the stack)"},
      {"true [B 1 ] if pop pop", "!TSLPopProcedure.Execute: stack underflow (1 operands needed, 0 on the stack)"},
      // if and ifelse check their operands as the procedure does, top first,
      // whether a stretch holds them or the stack, plain values included.
      {"[B 1 ] if", "!TSLIfProcedure.Execute: stack underflow (2 operands needed, 1 on the stack)"},
      {"true 1 if", "!TSLIfProcedure.Execute: invalid typecast (TSLLongint is not a TSLBlock)"},
      {"1 2 add [B ] if", "!TSLIfProcedure.Execute: invalid typecast (TSLLongint is not a TSLBoolean)"},
      {"[B 1 ] [B 2 ] ifelse", "!TSLIfelseProcedure.Execute: stack underflow (3 operands needed, 2 on the stack)"},
      {"1 2 lt 3 [B ] ifelse", "!TSLIfelseProcedure.Execute: invalid typecast (TSLLongint is not a TSLBlock)"},
      {"1 2 [B ] [B ] ifelse", "!TSLIfelseProcedure.Execute: invalid typecast (TSLLongint is not a TSLBoolean)"},
      // A procedure as the branch to run is called as a procedure.
      {"/r 0 def true [P [A ] /r 5 def [A /r ] ] if false [B 6 ] [P [A ] /r 7 def [A /r ] ] ifelse "
       "1 2 lt [P [A ] /r 8 def [A /r ] ] [B 9 ] ifelse false [P [A ] /r 10 def [A /r ] ] [B 11 ] ifelse r",
       "5 7 8 11 0"},
  };
  for (const SnippetCase& c : cases) EXPECT_EQ(Run(c.script), c.expected) << c.script;
  TSLRef<TSLObject> marked(Storage().DecodeStored("[B 0 ]", 0, true));
  TDbgInfo* mark = static_cast<TSLBlock*>(marked.get())->GetObjAtIndex(0)->GetDbgInfo();
  mark->SetBreakpoint(true);
  for (const SnippetCase& c : cases) EXPECT_EQ(Run(c.script), c.expected) << "token by token: " << c.script;
  mark->SetBreakpoint(false);
}

TEST_F(InterpreterTest, StepIntoReportsEachTokenAndBreakpointsStopRun) {
  TSLRef<TSLContextImplementation> context = Storage().CreateContext(false);
  TSLRef<TSLObject> block(Storage().DecodeStored("[B 1 2 add 3 mul ]", 0, true));
  auto* code = static_cast<TSLBlock*>(block.get());
  code->GetObjAtIndex(4)->GetDbgInfo()->SetBreakpoint(true);  // "mul"
  std::vector<std::string> reported;
  Storage().Interpreter().SetDebugEvent([&](TSLObject* token) {
    std::string text = token ? Storage().ObjectToText(token) : "nil";
    while (!text.empty() && text.back() == ' ') text.pop_back();
    reported.push_back(text);
  });
  context->PushBlock(code);
  EXPECT_FALSE(Storage().Interpreter().StepInto(*context));
  EXPECT_FALSE(Storage().Interpreter().StepInto(*context));
  EXPECT_FALSE(Storage().Interpreter().Run(*context));
  EXPECT_EQ(context->GetState(), csBreakpoint);
  EXPECT_EQ(StackOf(*context), "3 3");
  context->ResumeFromBreakpoint();
  EXPECT_TRUE(Storage().Interpreter().Run(*context));
  EXPECT_EQ(StackOf(*context), "9");
  ASSERT_GE(reported.size(), 3u);
  EXPECT_EQ(reported, (std::vector<std::string>{"1", "2", "mul"}));
  Storage().Interpreter().SetDebugEvent(nullptr);
}

}  // namespace
