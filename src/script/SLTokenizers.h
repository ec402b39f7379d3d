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

// The element at list position of a code array, false past its end.
// Blocks and procedures keep their elements in list order and override
// nothing, so theirs are read directly; any other array goes through its
// own operations.
bool SLOtherElementAt(const TSLArray& array, int position, TSLObject*& token);
inline bool SLElementAt(const TSLArray& array, int position, TSLObject*& token) {
  if (!array.HasKind(kSLKindBlock)) return SLOtherElementAt(array, position, token);
  const std::vector<TSLObject*>& entries = array.Entries();
  if (static_cast<size_t>(position) >= entries.size()) return false;
  token = entries[static_cast<size_t>(position)];
  return true;
}

class TSLTokenizer : public TSLObject {
 public:
  enum class Kind { kObject, kBlock, kTry, kExcept, kFinally, kProc, kLoop };

  const char* ClassName() const override { return "TSLTokenizer"; }
  Kind GetKind() const { return kind_; }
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
  // the tokenizer is done. (Inline, with the context: SLContextImpl.h.)
  inline bool Fetch(TSLContextImplementation& context);

  int32_t GetPhase() const { return phase_; }
  void SetPhase(int32_t phase) { phase_ = phase; }
  // The raw token, or the object its name resolved to.
  TSLObject* Current() const { return current_; }
  TSLObject* RawToken() const { return raw_; }
  bool HasCurrent() const { return hasCurrent_; }
  bool ExecuteFlag() const { return execute_; }
  void ClearCurrent() {
    TSLObject* old = current_;
    current_ = nullptr;
    hasCurrent_ = false;
    execute_ = false;
    if (pinned_ && old != nullptr) old->Release();
  }

  // A fetched token is held by the code array it came from and, for a name,
  // what it resolved to by its dictionary. While the interpreter goes
  // straight on to the token's step nothing can change either, so fetching
  // counts no references; wherever other code may run first (a tokenizer
  // pushed above this one, a run that stops before the step, a multi-step
  // procedure that runs again), the context pins the token: this tokenizer
  // then holds both itself until the next fetch.
  void Pin() {
    if (pinned_) return;
    pinned_ = true;
    if (raw_ != nullptr) raw_->Retain();
    if (current_ != nullptr) current_->Retain();
  }

  // For the context's RunAhead, which runs the steps that depend on
  // nothing a fetch records without fetching them.
  // The elements of the ordered code after the current one, [next, end):
  // false when this tokenizer fetches otherwise (no ordered code, a
  // multi-step procedure in progress) or has none left in this pass.
  bool OrderedAhead(TSLObject* const*& next, TSLObject* const*& end) const {
    if (orderedCode_ == nullptr || phase_ != 0) return false;
    const std::vector<TSLObject*>& entries = orderedCode_->Entries();
    const auto first = static_cast<size_t>(orderedPosition_ + 1);
    if (first >= entries.size()) return false;
    next = entries.data() + first;
    end = entries.data() + entries.size();
    return true;
  }
  bool HasOrderedCode() const { return orderedCode_ != nullptr; }
  // Moves past count elements that ran without a fetch.
  void SkipOrdered(int count) { orderedPosition_ += count; }
  // Makes the element count places on (1: the next) current, resolved to
  // current and executed, as Fetch would have: what runs next may look.
  void FetchedAhead(int count, TSLObject* raw, TSLObject* current) {
    Unpin();
    orderedPosition_ += count;
    raw_ = raw;
    current_ = current;
    hasCurrent_ = true;
    execute_ = true;
  }
  // At the end of a pass over the ordered code: true when another pass
  // follows (which starts at its first element), false when a plain block
  // tokenizer has ended (Ended is then what its fetch would do).
  // Otherwise (a loop's last pass, no ordered code) false, and so is
  // AtOrderedEnd.
  bool NextOrderedPass() {
    if (orderedCode_ == nullptr || orderedPasses_ == 0 || orderedPasses_ == 1 || phase_ != 0) return false;
    const size_t size = orderedCode_->Entries().size();
    if (size == 0 || static_cast<size_t>(orderedPosition_ + 1) != size) return false;
    if (orderedPasses_ > 0) --orderedPasses_;
    orderedPosition_ = -1;
    return true;
  }
  bool AtOrderedEnd() const {
    return kind_ == Kind::kBlock && orderedCode_ != nullptr && orderedPasses_ == 0 && phase_ == 0 &&
           static_cast<size_t>(orderedPosition_ + 1) >= orderedCode_->Entries().size();
  }
  void Ended() {
    Unpin();
    current_ = nullptr;
    raw_ = nullptr;
    hasCurrent_ = false;
    execute_ = false;
  }

 protected:
  TSLTokenizer(bool autoRelease, Kind kind) : TSLObject(autoRelease), kind_(kind) {}
  ~TSLTokenizer() override { Unpin(); }

  // A tokenizer that hands out the elements of a code array in order names
  // the array here (holding it itself) while that is all it does: the next
  // element is then fetched without a virtual call, and GetNextToken only
  // sees the position past the end. orderedPosition_ is the element handed
  // out last.
  // Only a block's elements are read straight from its entries; any other
  // array goes through GetNextToken and its own operations.
  void SetOrderedCode(TSLArray* code) { orderedCode_ = code != nullptr && code->HasKind(kSLKindBlock) ? code : nullptr; }
  int orderedPosition_ = -1;
  // Passes over the ordered code left, this one included (-1: for ever),
  // for a loop that runs it again and again; 0 for a single pass. The
  // next pass starts without a virtual call.
  int64_t orderedPasses_ = 0;

 private:
  void Unpin() {
    if (!pinned_) return;
    pinned_ = false;
    if (current_ != nullptr) current_->Release();
    if (raw_ != nullptr) raw_->Release();
  }
  // The next token: from the ordered code without a virtual call, else
  // through GetNextToken.
  inline bool NextToken(TSLContextImplementation& context, TSLObject*& token);
  // A name token that is to be executed: what it resolves to.
  [[gnu::noinline]] void FetchName(TSLContextImplementation& context, const TSLIdent& ident);

  const Kind kind_;
  TSLArray* orderedCode_ = nullptr;
  bool pinned_ = false;
  bool execute_ = false;
  bool hasCurrent_ = false;
  int32_t phase_ = 0;
  TSLObject* current_ = nullptr;
  TSLObject* raw_ = nullptr;
};

// One object, once.
class TSLObjectTokenizer : public TSLTokenizer {
 public:
  TSLObjectTokenizer(bool autoRelease, TSLObject* object) : TSLTokenizer(autoRelease, Kind::kObject), object_(object) {}
  const char* ClassName() const override { return "TSLObjectTokenizer"; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;

 private:
  TSLRef<TSLObject> object_;
  bool pending_ = true;
};

// The elements of a block in order.
class TSLBlockTokenizer : public TSLTokenizer {
 public:
  explicit TSLBlockTokenizer(bool autoRelease, TSLArray* block = nullptr)
      : TSLTokenizer(autoRelease, Kind::kBlock), block_(block) {
    SetOrderedCode(block);
  }
  const char* ClassName() const override { return "TSLBlockTokenizer"; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;
  void SetBlock(TSLArray* block) {
    block_.reset(block);
    SetOrderedCode(block);
    orderedPosition_ = -1;
  }
  // Set by the context on the plain block tokenizers it makes: one that has
  // ended may serve the next block instead of a new one.
  bool Reusable() const { return reusable_; }
  void SetReusable() { reusable_ = true; }
  bool NextElement(TSLObject*& token) {
    if (block_.get() == nullptr) NotInitialized();
    if (!SLElementAt(*block_, orderedPosition_ + 1, token)) return false;
    ++orderedPosition_;
    return true;
  }

 protected:
  // Without ordered code: the subclass hands out the elements itself.
  TSLBlockTokenizer(bool autoRelease, TSLArray* block, Kind kind) : TSLTokenizer(autoRelease, kind), block_(block) {}
  void OrderBlock() { SetOrderedCode(block_.get()); }

 private:
  [[noreturn, gnu::cold]] void NotInitialized() const;
  TSLRef<TSLArray> block_;
  bool reusable_ = false;
};

// The protected block of tryexcept/tryfinally; remembers the stack depths
// a raised exception cuts back to.
class TSLTryTokenizer : public TSLBlockTokenizer {
 public:
  TSLTryTokenizer(bool autoRelease, TSLArray* block, int operandDepth, int dictionaryDepth)
      : TSLBlockTokenizer(autoRelease, block, Kind::kTry),
        operandDepth_(operandDepth),
        dictionaryDepth_(dictionaryDepth) {
    OrderBlock();
  }
  const char* ClassName() const override { return "TSLTryTokenizer"; }
  int OperandDepth() const { return operandDepth_; }
  int DictionaryDepth() const { return dictionaryDepth_; }

 private:
  int operandDepth_;
  int dictionaryDepth_;
};

// The handler of tryexcept: runs only once an exception activated it.
class TSLExceptTokenizer : public TSLBlockTokenizer {
 public:
  TSLExceptTokenizer(bool autoRelease, TSLArray* block) : TSLBlockTokenizer(autoRelease, block, Kind::kExcept) {}
  const char* ClassName() const override { return "TSLExceptTokenizer"; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;
  void Activate() {
    active_ = true;
    OrderBlock();
  }

 private:
  bool active_ = false;
};

// The handler of tryfinally: runs its block in any case and, when an
// exception brought it there, raises that exception again afterwards.
class TSLFinallyTokenizer : public TSLBlockTokenizer {
 public:
  enum Mode { kNormal = 0, kExceptionPending = 1, kDone = 2 };
  TSLFinallyTokenizer(bool autoRelease, TSLArray* block) : TSLBlockTokenizer(autoRelease, block, Kind::kFinally) {}
  const char* ClassName() const override { return "TSLFinallyTokenizer"; }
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

 protected:
  explicit TSLLoopTokenizer(bool autoRelease) : TSLTokenizer(autoRelease, Kind::kLoop) {}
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
      : TSLLoopTokenizer(autoRelease), block_(block) {
    orderedPasses_ = count < 0 && count != -1 ? 0 : count;
    if (orderedPasses_ != 0) SetOrderedCode(block);
  }
  const char* ClassName() const override { return "TSLRepeatTokenizer"; }
  bool GetNextToken(TSLContextImplementation& context, TSLObject*& token) override;

 private:
  TSLRef<TSLArray> block_;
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
  TSLRef<TSLObject> value_;  // the pass's value until it is pushed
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
