#pragma once
// A built-in procedure: a procedure object per script name, whose class name
// ("TSLAddProcedure") names it in messages, with a plain function as its
// body. This is all the interpreter's run loop needs to know of one; the
// operand helpers that bodies are written with are in SLBuiltins.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/BuiltinSemantics.h"
#include "script/SLInternalProcedure.h"

class TSLBuiltinProcedure;
class TSLContextImplementation;

using TSLProcedureBody = void (*)(TSLContextImplementation& context, const TSLBuiltinProcedure& self);

class TSLBuiltinProcedure : public TSLInternalProcedure {
 public:
  // The class name is derived from the script name: "add" → "TSLAddProcedure".
  TSLBuiltinProcedure(bool autoRelease, std::string_view scriptName, TSLProcedureBody body);
  const char* ClassName() const override { return className_.c_str(); }
  void Execute(TSLContext& context) override;
  // Execute for the interpreter, which knows its context's class; a plain
  // body without the virtual call.
  void ExecuteIn(TSLContextImplementation& context) {
    if (body_ != nullptr)
      body_(context, *this);
    else
      Run(context);
  }
  // True for a procedure that only reads, replaces and adds values on the
  // operand stack or puts tokenizers on the execution stack: it never drops
  // a dictionary entry, a code element or a tokenizer, so what its own run
  // came from (the procedure and the name it was called by) stays held
  // without the interpreter holding it.
  bool KeepsItsCaller() const { return keepsItsCaller_; }
  void SetKeepsItsCaller() { keepsItsCaller_ = true; }

  // The built-in that the interpreter's run loop does itself for its
  // commonest operands (BuiltinSemantics.h); any other case, errors
  // included, goes to the body.
  TSLInlineOp InlineOp() const { return inlineOp_; }
  void SetInlineOp(TSLInlineOp op) { inlineOp_ = op; }

 protected:
  // Without a body: the subclass overrides Run (ExecuteIn calls a body
  // directly).
  TSLBuiltinProcedure(bool autoRelease, std::string_view scriptName);
  virtual void Run(TSLContextImplementation& context);
  void SetBody(TSLProcedureBody body) { body_ = body; }

 private:
  std::string className_;
  TSLProcedureBody body_ = nullptr;
  bool keepsItsCaller_ = false;
  TSLInlineOp inlineOp_ = TSLInlineOp::kNone;
};

namespace slops {
// Fails with "<procedure>.Execute: <reason>".
[[noreturn]] void Fail(const TSLBuiltinProcedure& self, const std::string& reason);
}  // namespace slops
