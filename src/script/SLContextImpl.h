#pragma once
// The interpreter context: operand, execution and dictionary stacks, the
// namespace dictionary, the state, and everything the interpreter does to a
// context in one step (fetching, executing, raising and unwinding). The
// shared TSLInterpreter (SLInterpreter.h) decides how many steps run.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/NameGeneration.h"
#include "script/SLArray.h"
#include "script/SLContext.h"
#include "script/SLDictionary.h"
#include "script/SLRef.h"
#include "script/Scalars.h"
#include "script/SLTokenizers.h"

class TSLBuiltinProcedure;
class TStorageManager;
class TSLInterpreter;

class TContextStackInterface final : public TStackInterface {
 public:
  // A dictionary stack tells every change to the name resolutions
  // remembered in identifiers (NameGeneration.h); an execution stack pins
  // the current token of a tokenizer that another one covers.
  enum class Role { kValues, kDictionaries, kExecution };
  // limit: the most entries that pushes and inserts may make (0: none), so
  // a runaway script ends in a script error instead of exhausting memory.
  explicit TContextStackInterface(TSLStack* stack, Role role = Role::kValues, int limit = 0)
      : stack_(stack), dictionaries_(role == Role::kDictionaries), execution_(role == Role::kExecution), limit_(limit) {}
  TSLObject* Peek(int index) const override {
    if (index < 0 || index >= stack_->GetCount()) Underflow(index);
    return stack_->At(index);
  }
  void Replace(int index, TSLObject* object) override {
    Changing();
    stack_->SetObjAtIndex(index, object);
  }
  int Count() const override { return stack_->GetCount(); }
  void Clear() override {
    Changing();
    stack_->Clear();
  }
  void AddBottom(TSLObject* object) override {
    Growing(object);
    Changing();
    stack_->Add(object);
  }
  void InsertAt(int index, TSLObject* object) override {
    Growing(object);
    Changing();
    stack_->InsObjAtIndex(index, object);
  }
  void Remove(int index) override {
    Changing();
    stack_->DelObjAtIndex(index);
  }
  void Push(TSLObject* object) override {
    Growing(object);
    if (dictionaries_) NamesChanging(object);
    if (execution_ && stack_->GetCount() > 0) static_cast<TSLTokenizer*>(stack_->At(0))->Pin();
    stack_->Push(object);
  }
  TSLObject* Pop(bool handOut) override {
    if (stack_->GetCount() == 0) EmptyPop();
    if (dictionaries_) NamesChanging(stack_->At(0));
    return stack_->Pop(handOut);
  }
  // Pops until count entries are left (nothing when there are fewer).
  void CutTo(int count);
  TSLStack* Stack() const { return stack_.get(); }

 private:
  void Changing() const {
    if (dictionaries_) slnames::Changed();
  }
  void Growing(TSLObject* object) const {
    if (limit_ != 0 && stack_->GetCount() >= limit_) Overflow(object);
  }
  // As a failed store in a collection, frees a fresh object (counter 0)
  // that the push was to place: nothing else holds it.
  [[noreturn, gnu::cold]] void Overflow(TSLObject* object) const;
  // A dictionary comes onto or goes off the stack: the names it holds
  // resolve anew.
  static void NamesChanging(TSLObject* dictionary);
  [[noreturn]] void Underflow(int index) const;
  [[noreturn]] static void EmptyPop();

  TSLRef<TSLStack> stack_;
  bool dictionaries_;
  bool execution_;
  int limit_;
};

class TSLContextImplementation;

class TContextInterfaceImplementation : public TContextInterface {
 public:
  explicit TContextInterfaceImplementation(TSLContextImplementation& context) : context_(context) {}
  void SetPhase(int32_t phase) override;
  int32_t GetPhase() override;
  void PushInteger(int64_t value) override;
  void PushReal(double value) override;
  void PushString(std::string text) override;
  void PushName(std::string name) override;
  void PushBoolean(bool value) override;
  int64_t PopInteger() override;
  double PopReal() override;
  std::string PopString() override;
  bool PopBoolean() override;
  bool TopIsInteger() override;
  bool TopIsReal() override;
  bool TopIsString() override;
  bool TopIsBoolean() override;
  void Wait(int64_t timeoutMs) override;
  void Continue(intptr_t argument) override;
  void ExecuteName(std::string name) override;
  std::string PopName() override;
  void PushObject(TSLObject* object) override;
  TSLObject* TopObject() override;
  void DropTop() override;
  TSLContext& Context() override;

 private:
  template <class T>
  T& Top(const char* operation, const char* expected);
  template <class T, class Value>
  Value Pop(const char* operation, const char* expected, Value (*read)(T&));
  TSLContextImplementation& context_;
};

// Where a name resolves: the object (when found) and the dictionary in
// which the last segment was, or would be, looked up.
struct TSLResolved {
  bool found = false;
  TSLObject* object = nullptr;
  TSLNamedCollection* dictionary = nullptr;
  std::string lastSegment;
  // A "ns:" prefix named no namespace (that name).
  bool namespaceMissing = false;
  std::string namespaceName;
};

class TSLContextImplementation : public TSLContext {
 public:
  // The deepest execution stack a run may build; deeper calls raise
  // "execution stack overflow" as a script exception.
  static constexpr int kMaxExecutionDepth = 10000;
  // The most operands a run may leave on the stack.
  static constexpr int kMaxOperandDepth = 1000000;
  // The most dictionaries on the dictionary stack: far more than the
  // deepest run of procedure calls pushes, so only a runaway "begin" meets it.
  static constexpr int kMaxDictionaryDepth = 100000;

  explicit TSLContextImplementation(bool autoRelease);
  const char* ClassName() const override { return "TSLContextImplementation"; }

  TSLContextImplementation* AsImplementation() final { return this; }
  TSLContextState GetState() const final { return state_; }
  void SetState(TSLContextState state) { state_ = state; }
  int32_t GetPhase() const override;
  void SetPhase(int32_t phase) override;
  TSLObject* Lookup(std::string_view name) override;
  void PushDictionary(TSLDictionary* dictionary) override;
  void PushNamedDictionary(std::string_view name, TSLDictionary* dictionary) override;
  void DefineNamespace(std::string_view name, TSLObject* object) override;
  void PushBlock(TSLBlock* block) override;
  void Wait(int64_t timeoutMs) override;
  void Continue(intptr_t argument) override;
  void Resume(intptr_t argument) override;
  // Outside state breakpoint fails like Resume.
  void ResumeFromBreakpoint();
  // Clears the in-error flag and the error location (a run starts afresh).
  void ClearError();

  void PushBlockTokenizer(TSLBlock& block) override;
  void PushProcedureTokenizer(TSLProcedure& procedure) override;

  TContextStackInterface& OperandStack() final { return operands_; }
  TContextStackInterface& ExecutionStack() final { return execution_; }
  TContextStackInterface& DictionaryStack() final { return dictionaries_; }
  TContextInterface& GetContextInterface() override { return interface_; }

  TSLDictionary& Namespaces() const { return *namespaces_; }
  // The dictionary on top of the dictionary stack.
  TSLDictionary& CurrentDictionary() const;
  TSLResolved Resolve(std::string_view name) const;

  // The tokenizer on top of the execution stack, or nullptr.
  TSLTokenizer* TopTokenizer() const {
    return execution_.Count() == 0 ? nullptr : static_cast<TSLTokenizer*>(execution_.Stack()->At(0));
  }
  void PushTokenizer(TSLTokenizer* tokenizer);

  // One token: pushes or executes the current token of the top tokenizer;
  // a host error it raises becomes a script exception.
  void Step();
  // Fetches the next token, popping finished tokenizers; finished when the
  // execution stack runs empty. The token is pinned (TSLTokenizer::Pin).
  void Advance();
  // Steps as the interpreter's Run does, at most count of them, while the
  // context keeps running and no breakpoint is set anywhere (the caller
  // checks the token fetched last). A step that RunAhead makes counts as
  // 1/kQuickStepsPerStep of one, being that much cheaper.
  void RunSteps(int count);
  static constexpr int kQuickStepsPerStep = 8;
  // The continued state's work: a multi-step procedure runs its next phase.
  void FinishContinue();

  // Raises the object on top of the operand stack as a script exception.
  void RaiseTop();
  // Raises a new dictionary {Msg: message}.
  void RaiseMessage(const std::string& message);
  // Turns a host error of Execute into a script exception (or ends the run
  // when one is being handled already).
  void HandleHostError(const std::string& message);

  // The error location of the run, else the current token on top.
  TSLObject* ErrorToken() const;
  // "[file, line] Runtime error: message" when the error's token has debug
  // information, "Runtime error: message" otherwise.
  std::string FormatRuntimeError(const std::string& message) const;

  bool GetDebugFlag() const { return debug_; }
  void SetDebugFlag(bool flag) { debug_ = flag; }
  int GetSavedDepth() const { return savedDepth_; }
  void SetSavedDepth(int depth) { savedDepth_ = depth; }
  bool InError() const { return inError_; }

  // The storage manager the context was created by (built-ins that load and
  // save reach it here); may be nullptr for a context made by hand.
  TStorageManager* Storage() const { return storage_; }
  void SetStorage(TStorageManager* storage) { storage_ = storage; }
  // The owning script task, opaque to the core (the host layer knows it).
  void* GetOwnerTask() const { return ownerTask_; }
  void SetOwnerTask(void* task) { ownerTask_ = task; }

  // Integer handles for objects (objtoint/inttoobj): the context keeps each
  // registered object alive until it is destroyed, and an integer it never
  // handed out resolves to nothing.
  int64_t HandleOf(TSLObject* object);
  // nullptr for an unknown handle.
  TSLObject* ObjectOfHandle(int64_t handle) const;

 protected:
  ~TSLContextImplementation() override;

 private:
  // Pops the tokenizer on top; a procedure call left early takes its local
  // dictionary with it.
  void PopTokenizerUnwinding();
  // RunSteps' budget, in quick steps, for the steps RunAhead makes.
  struct TAhead {
    TSLStack& operands;
    int& done;
    int limit;
  };
  // Advance without pinning, for RunSteps, whose steps follow at once; with
  // ahead, the steps that need no fetch run first (RunAhead). Answers the
  // tokenizer on top, which holds the fetched token, or nullptr when the
  // run has finished.
  [[gnu::always_inline]] inline TSLTokenizer* FetchNext(TAhead* ahead = nullptr);
  // Runs the elements that the tokenizer on top would fetch next while
  // each is a literal number, name or array, a built-in that works on
  // quick operands (TSLQuickOperands), or the call of a plain block by its
  // name; ended plain blocks are popped on the way. Such a step depends on
  // nothing a fetch records and raises nothing, so it needs no fetch. Stops
  // before any other element, at the end of the budget, and after a block
  // call or the end of a block once a breakpoint is set; the next fetch
  // starts there. Makes at most budget steps and answers how many.
  int RunAhead(TSLStack& operands, int budget);
  enum class TFetched { kToken, kEnded, kRaised };
  // The next token of top, the tokenizer on top. A fetch that fails (an
  // unknown name, a bad path, a procedure call short of operands) raises
  // its error in the script as an executed built-in's error is raised, so
  // a handler catches it: kRaised, and top may be gone.
  [[gnu::always_inline]] inline TFetched FetchFrom(TSLTokenizer* top);
  // The built-ins the run loop does itself (TSLBuiltinProcedure::InlineOp)
  // when a token of theirs is fetched (those RunAhead meets work on quick
  // operands), for integer operands: false leaves the work to the procedure.
  [[gnu::always_inline]] inline bool RunInline(const TSLBuiltinProcedure& procedure, TSLStack& operands);
  // A built-in that keeps its caller (TSLBuiltinProcedure::KeepsItsCaller)
  // runs without the interpreter holding anything.
  [[gnu::always_inline]] inline void RunKeepingCaller(TSLBuiltinProcedure& procedure);
  // The handler of FetchFrom and RunKeepingCaller, with the exception in
  // flight: as RunGuarded handles it.
  [[gnu::cold, gnu::noinline]] void Failed();
  // Pops top, whose fetch found it ended.
  void PopEnded(TSLTokenizer* top);
  // Pins the current token of the tokenizer on top.
  void PinTop() {
    if (TSLTokenizer* top = TopTokenizer()) top->Pin();
  }
  // Step's execution of the current object of top; out of line, so the
  // pushing of literals stays small enough to inline.
  [[gnu::noinline]] void ExecuteCurrent(TSLTokenizer* top, TSLObject* current);
  // Runs body, turning the errors it raises into script exceptions.
  template <class Body>
  void RunGuarded(Body&& body);
  [[gnu::cold, gnu::noinline]] void OperandOverflow();
  void Raise(TSLRef<TSLObject> exception);

  TContextStackInterface operands_;
  TContextStackInterface execution_;
  TContextStackInterface dictionaries_;
  TSLRef<TSLDictionary> namespaces_;
  TSLContextState state_ = csIdle;
  int savedDepth_ = 0;
  bool debug_ = false;
  void* ownerTask_ = nullptr;
  TSLRef<TSLObject> errorLocation_;
  bool inError_ = false;
  TStorageManager* storage_ = nullptr;
  std::vector<TSLRef<TSLObject>> handles_;
  // Ended block tokenizers for reuse, one reference each.
  static constexpr size_t kSpareBlockTokenizers = 16;
  std::vector<TSLBlockTokenizer*> spareBlockTokenizers_;
  std::unordered_map<const TSLObject*, int64_t> handleOf_;
  TContextInterfaceImplementation interface_;
};

// The tokenizer's hot path, here where the context is complete.

inline bool TSLTokenizer::NextToken(TSLContextImplementation& context, TSLObject*& token) {
  if (orderedCode_ != nullptr) {
    const std::vector<TSLObject*>& entries = orderedCode_->Entries();
    const auto next = static_cast<size_t>(orderedPosition_ + 1);
    if (next < entries.size()) {
      token = entries[next];
      orderedPosition_ = static_cast<int>(next);
      return true;
    }
    // The next pass of a loop over a plain block.
    if (NextOrderedPass()) {
      orderedPosition_ = 0;
      token = entries[0];
      return true;
    }
    // A plain block tokenizer's ordered code is its block: past its end,
    // GetNextToken would only find the same end.
    if (kind_ == Kind::kBlock && orderedPasses_ == 0) return false;
  }
  return GetNextToken(context, token);
}

inline bool TSLTokenizer::Fetch(TSLContextImplementation& context) {
  // The context is running: a continued one finishes its wait first, and
  // Advance fetches nothing for it.
  if (phase_ != 0) return true;
  Unpin();
  // Unpinned, the last token may be gone: a fetch that fails names none.
  raw_ = nullptr;
  TSLObject* token = nullptr;
  if (!NextToken(context, token)) {
    Ended();
    return false;
  }
  raw_ = token;
  hasCurrent_ = true;
  current_ = token;
  execute_ = false;
  if (token == nullptr) return true;
  if (token->HasKind(kSLKindIdent)) {
    const auto* ident = static_cast<const TSLIdent*>(token);
    if (!ident->TSLIdent::IsExecutable()) return true;
    TSLObject* found = nullptr;
    if (!ident->RememberedResolution(&context, found)) {
      FetchName(context, *ident);
      return true;
    }
    current_ = found;
    execute_ = found != nullptr && found->HasAnyKind(kSLKindBlock | kSLKindInternalProcedure);
    return true;
  }
  // Numbers are never executable, and arrays answer from their own flag:
  // no call for the commonest literals.
  if (token->HasAnyKind(kSLKindLongint | kSLKindDouble))
    execute_ = false;
  else if (token->HasKind(kSLKindArray))
    execute_ = static_cast<const TSLArray*>(token)->TSLArray::IsExecutable();
  else
    execute_ = token->IsExecutable();
  return true;
}
