#pragma once
// The entries of a context's execution stack: one tokenizer per active
// block, procedure, loop or handler, each handing out the next token of what
// it runs. The context fetches through the tokenizer on top and pops it when
// it has nothing left.
#include <cstdint>
#include <string>

#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/SLRef.h"

class TSLContextImplementation;
class TSLNamedCollection;

class TSLTokenizer : public TSLObject {
 public:
  enum class Kind { kObject, kBlock, kTry, kExcept, kFinally, kProc, kLoop };

  const char* ClassName() const override { return "TSLTokenizer"; }
  virtual Kind GetKind() const = 0;
  // Block, try, except and finally tokenizers: what exitblock leaves.
  bool IsBlockKind() const {
    const Kind kind = GetKind();
    return kind == Kind::kBlock || kind == Kind::kTry || kind == Kind::kExcept || kind == Kind::kFinally;
  }

  // Sets token to the next token (which may be nil) and answers true, or
  // answers false when the tokenizer is done.
  virtual bool GetNextToken(TSLContextImplementation& context, TSLObject*& token);

  // Makes the next token current: resolves executable names and decides
  // whether the token is executed or pushed. With a non-zero phase (a
  // multi-step procedure in progress) the current token stays. False when
  // the tokenizer is done.
  bool Fetch(TSLContextImplementation& context);

  int32_t GetPhase() const { return phase_; }
  void SetPhase(int32_t phase) { phase_ = phase; }
  TSLObject* Current() const { return current_.get(); }
  TSLObject* RawToken() const { return raw_.get(); }
  bool HasCurrent() const { return hasCurrent_; }
  bool ExecuteFlag() const { return execute_; }
  void ClearCurrent() {
    current_.reset();
    hasCurrent_ = false;
    execute_ = false;
  }

 protected:
  explicit TSLTokenizer(bool autoRelease) : TSLObject(autoRelease) {}

 private:
  int32_t phase_ = 0;
  TSLRef<TSLObject> current_;
  TSLRef<TSLObject> raw_;
  bool execute_ = false;
  bool hasCurrent_ = false;
};

// One object, once.
class TSLObjectTokenizer : public TSLTokenizer {
 public:
  TSLObjectTokenizer(bool autoRelease, TSLObject* object) : TSLTokenizer(autoRelease), object_(object) {}
  const char* ClassName() const override { return "TSLObjectTokenizer"; }
  Kind GetKind() const override { return Kind::kObject; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;

 private:
  TSLRef<TSLObject> object_;
  bool pending_ = true;
};

// The elements of a block in order.
class TSLBlockTokenizer : public TSLTokenizer {
 public:
  explicit TSLBlockTokenizer(bool autoRelease, TSLArray* block = nullptr)
      : TSLTokenizer(autoRelease), block_(block) {}
  const char* ClassName() const override { return "TSLBlockTokenizer"; }
  Kind GetKind() const override { return Kind::kBlock; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;
  void SetBlock(TSLArray* block) {
    block_.reset(block);
    position_ = -1;
  }

 protected:
  bool NextElement(TSLObject*& token);

 private:
  TSLRef<TSLArray> block_;
  int position_ = -1;
};

// The protected block of tryexcept/tryfinally; remembers the stack depths
// a raised exception cuts back to.
class TSLTryTokenizer : public TSLBlockTokenizer {
 public:
  TSLTryTokenizer(bool autoRelease, TSLArray* block, int operandDepth, int dictionaryDepth)
      : TSLBlockTokenizer(autoRelease, block), operandDepth_(operandDepth), dictionaryDepth_(dictionaryDepth) {}
  const char* ClassName() const override { return "TSLTryTokenizer"; }
  Kind GetKind() const override { return Kind::kTry; }
  int OperandDepth() const { return operandDepth_; }
  int DictionaryDepth() const { return dictionaryDepth_; }

 private:
  int operandDepth_;
  int dictionaryDepth_;
};

// The handler of tryexcept: runs only once an exception activated it.
class TSLExceptTokenizer : public TSLBlockTokenizer {
 public:
  TSLExceptTokenizer(bool autoRelease, TSLArray* block) : TSLBlockTokenizer(autoRelease, block) {}
  const char* ClassName() const override { return "TSLExceptTokenizer"; }
  Kind GetKind() const override { return Kind::kExcept; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;
  void Activate() { active_ = true; }

 private:
  bool active_ = false;
};

// The handler of tryfinally: runs its block in any case and, when an
// exception brought it there, raises that exception again afterwards.
class TSLFinallyTokenizer : public TSLBlockTokenizer {
 public:
  enum Mode { kNormal = 0, kExceptionPending = 1, kDone = 2 };
  TSLFinallyTokenizer(bool autoRelease, TSLArray* block) : TSLBlockTokenizer(autoRelease, block) {}
  const char* ClassName() const override { return "TSLFinallyTokenizer"; }
  Kind GetKind() const override { return Kind::kFinally; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;
  void SetPending(TSLObject* exception) {
    mode_ = kExceptionPending;
    pending_.reset(exception);
  }

 private:
  Mode mode_ = kNormal;
  TSLRef<TSLObject> pending_;
};

// A procedure call: binds the parameters into a new local dictionary, runs
// the body, and leaves exactly the result values on the operand stack.
class TSLProcTokenizer : public TSLTokenizer {
 public:
  // Fails unless the procedure starts and ends with an array.
  TSLProcTokenizer(bool autoRelease, TSLArray* procedure);
  const char* ClassName() const override { return "TSLProcTokenizer"; }
  Kind GetKind() const override { return Kind::kProc; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;
  // exitproc: the next token ends the call.
  void MoveToEnd();
  bool Started() const { return position_ >= 0; }
  int DictionaryDepth() const { return dictionaryDepth_; }

 private:
  TSLRef<TSLArray> procedure_;
  // The call's own dictionary, even when the body ended it off the stack.
  TSLRef<TSLDictionary> local_;
  int position_ = -1;
  int operandDepth_ = 0;
  int dictionaryDepth_ = 0;
};

class TSLLoopTokenizer : public TSLTokenizer {
 public:
  const char* ClassName() const override { return "TSLLoopTokenizer"; }
  Kind GetKind() const override { return Kind::kLoop; }

 protected:
  explicit TSLLoopTokenizer(bool autoRelease) : TSLTokenizer(autoRelease) {}
  // What an empty body yields on each pass, so an endless empty loop still
  // goes through the interpreter's time slices.
  TSLObject* EmptyPass();

 private:
  TSLRef<TSLObject> emptyPass_;
};

// repeat (count passes) and loop (count -1: for ever).
class TSLRepeatTokenizer : public TSLLoopTokenizer {
 public:
  TSLRepeatTokenizer(bool autoRelease, TSLArray* block, int64_t count)
      : TSLLoopTokenizer(autoRelease), block_(block), remaining_(count < 0 && count != -1 ? 0 : count) {}
  const char* ClassName() const override { return "TSLRepeatTokenizer"; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;

 private:
  TSLRef<TSLArray> block_;
  int position_ = -1;
  int64_t remaining_;
};

class TSLForTokenizer : public TSLLoopTokenizer {
 public:
  TSLForTokenizer(bool autoRelease, TSLArray* body, int64_t start, int64_t step, int64_t limit);
  TSLForTokenizer(bool autoRelease, TSLArray* body, double start, double step, double limit);
  const char* ClassName() const override { return "TSLForTokenizer"; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;

 private:
  bool Ended() const;
  TSLRef<TSLArray> body_;
  int position_ = -1;
  bool real_;
  bool valueYielded_ = false;
  int64_t intCurrent_ = 0, intStep_ = 0, intLimit_ = 0;
  double realCurrent_ = 0, realStep_ = 0, realLimit_ = 0;
};

class TSLForallTokenizer : public TSLLoopTokenizer {
 public:
  TSLForallTokenizer(bool autoRelease, TSLArray* body, TSLCollection* collection)
      : TSLLoopTokenizer(autoRelease), body_(body), collection_(collection) {}
  const char* ClassName() const override { return "TSLForallTokenizer"; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;

 private:
  TSLRef<TSLArray> body_;
  int position_ = -1;
  TSLRef<TSLCollection> collection_;
  int index_ = 0;
  bool elementYielded_ = false;
  TSLRef<TSLObject> element_;  // keeps a yielded name alive
};
