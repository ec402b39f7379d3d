#pragma once
// A built-in procedure: native code bound to a name. It is executable, so
// the interpreter runs it when it meets the name; Execute is its body.
#include "script/SLObject.h"

class TSLInternalProcedure : public TSLObject {
 public:
  const char* ClassName() const override { return "TSLInternalProcedure"; }
  bool IsExecutable() const override { return true; }
  void Execute(TSLContext& context) override = 0;

 protected:
  explicit TSLInternalProcedure(bool autoRelease) : TSLObject(autoRelease) { AddKind(kSLKindInternalProcedure); }
};
