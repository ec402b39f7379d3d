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

#include "script/SLArray.h"
#include "script/SLContext.h"
#include "script/SLDictionary.h"
#include "script/SLRef.h"
#include "script/SLTokenizers.h"

class TStorageManager;
class TSLInterpreter;

class TContextStackInterface : public TStackInterface {
 public:
  explicit TContextStackInterface(TSLStack* stack) : stack_(stack) {}
  TSLObject* Peek(int index) const override;
  void Replace(int index, TSLObject* object) override { stack_->SetObjAtIndex(index, object); }
  int Count() const override { return stack_->GetCount(); }
  void Clear() override { stack_->Clear(); }
  void AddBottom(TSLObject* object) override { stack_->Add(object); }
  void InsertAt(int index, TSLObject* object) override { stack_->InsObjAtIndex(index, object); }
  void Remove(int index) override { stack_->DelObjAtIndex(index); }
  void Push(TSLObject* object) override { stack_->Push(object); }
  TSLObject* Pop(bool handOut) override;
  // Pops until count entries are left (nothing when there are fewer).
  void CutTo(int count);
  TSLStack* Stack() const { return stack_.get(); }

 private:
  TSLRef<TSLStack> stack_;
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

  explicit TSLContextImplementation(bool autoRelease);
  const char* ClassName() const override { return "TSLContextImplementation"; }

  TSLContextState GetState() const override { return state_; }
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

  TContextStackInterface& OperandStack() override { return operands_; }
  TContextStackInterface& ExecutionStack() override { return execution_; }
  TContextStackInterface& DictionaryStack() override { return dictionaries_; }
  TContextInterface& GetContextInterface() override { return interface_; }

  TSLDictionary& Namespaces() const { return *namespaces_; }
  // The dictionary on top of the dictionary stack.
  TSLDictionary& CurrentDictionary() const;
  TSLResolved Resolve(std::string_view name) const;

  // The tokenizer on top of the execution stack, or nullptr.
  TSLTokenizer* TopTokenizer() const;
  void PushTokenizer(TSLTokenizer* tokenizer);

  // One token: pushes or executes the current token of the top tokenizer;
  // a host error it raises becomes a script exception.
  void Step();
  // Fetches the next token, popping finished tokenizers; finished when the
  // execution stack runs empty.
  void Advance();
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
  std::unordered_map<const TSLObject*, int64_t> handleOf_;
  TContextInterfaceImplementation interface_;
};
