/*
 * Runs one script to its end outside a script task. Run makes a new context, binds a "log"
 * procedure when a sink is set, pushes the block and calls the shared interpreter until it reports
 * finished, sleeping through each timed wait. Any exception becomes the outcome's formatted error,
 * and the operand stack is rendered to text in either case. RunText wraps source text in a block
 * literal and passes the decoded block to Run.
 */
#include "script/SLHeadlessRun.h"

#include <chrono>
#include <exception>
#include <thread>

#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/SLInterpreter.h"
#include "script/SLScriptLogProcedure.h"
#include "script/StorageManager.h"

TSLRunOutcome TSLHeadlessRun::Run(TSLBlock* block, const std::string& scriptName, bool withDebugInfo) {
  TSLRunOutcome outcome;
  context_ = storage_.CreateContext(withDebugInfo);
  TSLContextImplementation& context = *context_;
  context.SetScriptName(scriptName);
  try {
    if (logSink_) {
      TSLRef<TSLObject> log(new TSLScriptLogProcedure(false, logSink_));
      context.CurrentDictionary().AddObject("log", log.get());
    }
    context.PushBlock(block);
    TSLInterpreter& interpreter = storage_.Interpreter();
    // Run also answers false for a slice that ran out of time; only a waiting context needs
    // handling, and every other state simply loops again.
    while (!interpreter.Run(context)) {
      if (context.GetState() != csWaiting) continue;
      const int64_t timeout = context.GetWaitTimeout();
      // An infinite wait can end only through a host object, and a headless run has none.
      if (timeout >= kSLInfiniteWait)
        throw Exception("the script waits for a host object, and nothing runs here to continue it");
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
      context.Resume(0);
    }
    outcome.ok = true;
  } catch (const std::exception& e) {
    outcome.error = context.FormatRuntimeError(e.what());
  }
  auto& operands = context.OperandStack();
  for (int i = operands.Count() - 1; i >= 0; --i) {
    TSLObject* value = operands.Peek(i);
    std::string text;
    try {
      text = storage_.ObjectToText(value);
    } catch (const std::exception&) {
      text = std::string("<") + SLClassName(value) + ">";
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
    outcome.stack.push_back(std::move(text));
  }
  return outcome;
}

TSLRunOutcome TSLHeadlessRun::RunText(const std::string& text, const std::string& scriptName) {
  // For example, "1 2 add" is decoded as "[B 1 2 add\n]", and anything else than a block fails
  // below.
  TSLRef<TSLObject> script(storage_.DecodeStored("[B " + text + "\n]", 0, true));
  auto* block = SLCast<TSLBlock>(script.get());
  if (block == nullptr) throw Exception("TSLHeadlessRun.RunText: the text is not a script");
  return Run(block, scriptName, true);
}
