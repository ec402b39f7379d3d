#pragma once
// The part of an interpreter context that values need when they are
// executed. The interpreter's context class derives from this and adds its
// stacks, states and lookups; values only see these operations.
#include "script/SLObject.h"

class TSLBlock;
class TSLProcedure;

// The host-side API of a context (typed push and pop, wait, continue) that
// host classes and built-in procedures use; the interpreter declares its
// operations and implements them.
class TContextInterface {
 public:
  virtual ~TContextInterface() = default;
};

class TSLContext : public TSLObject {
 public:
  const char* ClassName() const override { return "TSLContext"; }

  // Executing a block or procedure pushes a tokenizer over it on the
  // execution stack.
  virtual void PushBlockTokenizer(TSLBlock& block) = 0;
  virtual void PushProcedureTokenizer(TSLProcedure& procedure) = 0;
  // What host methods and built-in procedures work through.
  virtual TContextInterface& GetContextInterface() = 0;

 protected:
  explicit TSLContext(bool autoRelease) : TSLObject(autoRelease) {}
};
