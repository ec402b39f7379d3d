#pragma once
// What a host class's name in the class dictionary ("Create") runs: a new
// instance, bound to the class with the calling context, on the operand
// stack.
#include <string>

#include "script/SLInternalProcedure.h"

class TScriptClass;

class TSLScriptClassFactory : public TSLInternalProcedure {
 public:
  // flags: 1 for the classes announced at start-up, 0 for library classes.
  TSLScriptClassFactory(bool autoRelease, TScriptClass* scriptClass, int flags, std::string className)
      : TSLInternalProcedure(autoRelease), scriptClass_(scriptClass), flags_(flags), className_(std::move(className)) {}
  const char* ClassName() const override { return "TSLScriptClassFactory"; }
  void Execute(TSLContext& context) override;

  TScriptClass* GetScriptClass() const { return scriptClass_; }
  int GetFlags() const { return flags_; }
  const std::string& GetClassName() const { return className_; }

 private:
  TScriptClass* scriptClass_;  // owned by the storage manager
  int flags_;
  std::string className_;
};

// The procedure "loadclass": library name → (announces its classes).
TSLInternalProcedure* SLMakeLoadClassProcedure();
