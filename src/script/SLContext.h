#pragma once
// What values, built-in procedures and host classes see of an interpreter
// context: its stacks, its state and phase, name lookup, waiting, and the
// typed host-side API. The interpreter's context class (SLContextImpl.h)
// implements it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "script/SLObject.h"

class TSLBlock;
class TSLDictionary;
class TSLProcedure;
class TSLContext;
class TSLContextImplementation;

// Execution states of a context.
enum TSLContextState : uint8_t {
  csIdle = 0,         // created, nothing pushed
  csRunning = 1,      // tokens are being executed
  csWaiting = 2,      // a procedure asked to wait
  csContinued = 3,    // the wait ended; the next interpreter call finishes it
  csBreakpoint = 4,   // stopped before a token carrying a breakpoint
  csSuspended = 5,    // the time slice ran out
  csFinished = 6,     // the execution stack ran empty
};

// The waits a host method asks for without a timeout of its own.
constexpr int64_t kSLInfiniteWait = 2147483647;

// One of the three stacks of a context, addressed from the top (0 = top).
class TStackInterface {
 public:
  virtual ~TStackInterface() = default;
  virtual TSLObject* Peek(int index) const = 0;
  virtual void Replace(int index, TSLObject* object) = 0;
  virtual int Count() const = 0;
  virtual void Clear() = 0;
  // At the bottom of the stack.
  virtual void AddBottom(TSLObject* object) = 0;
  // Just below the object that was at index.
  virtual void InsertAt(int index, TSLObject* object) = 0;
  virtual void Remove(int index) = 0;
  virtual void Push(TSLObject* object) = 0;
  // With handOut the popped object is returned pooled, otherwise nullptr.
  virtual TSLObject* Pop(bool handOut) = 0;
};

// The host-side API of a context that host classes and built-in procedures
// use. Pushes create new unpooled values; the typed pops require exactly
// that class on top (otherwise an invalid-typecast error and nothing is
// popped).
class TContextInterface {
 public:
  virtual ~TContextInterface() = default;

  virtual void SetPhase(int32_t phase) = 0;
  virtual int32_t GetPhase() = 0;
  virtual void PushInteger(int64_t value) = 0;
  virtual void PushReal(double value) = 0;
  virtual void PushString(std::string text) = 0;
  // An executable name.
  virtual void PushName(std::string name) = 0;
  virtual void PushBoolean(bool value) = 0;
  virtual int64_t PopInteger() = 0;
  virtual double PopReal() = 0;
  virtual std::string PopString() = 0;
  virtual bool PopBoolean() = 0;
  virtual bool TopIsInteger() = 0;
  virtual bool TopIsReal() = 0;
  virtual bool TopIsString() = 0;
  virtual bool TopIsBoolean() = 0;
  virtual void Wait(int64_t timeoutMs) = 0;
  virtual void Continue(intptr_t argument) = 0;
  // The name is looked up and executed next.
  virtual void ExecuteName(std::string name) = 0;
  // The top must be an identifier; answers its name and pops it.
  virtual std::string PopName() = 0;

  // Objects themselves (host classes that hand script values around).
  virtual void PushObject(TSLObject* object) = 0;
  // The top, held by the caller's reference; nothing popped when it fails.
  virtual TSLObject* TopObject() = 0;
  virtual void DropTop() = 0;
  virtual TSLContext& Context() = 0;
};

class TSLContext : public TSLObject {
 public:
  const char* ClassName() const override { return "TSLContext"; }

  // Called with (context, argument) when Continue or Resume ends a wait.
  using TContextEvent = std::function<void(TSLContext&, intptr_t)>;

  // The interpreter's own context class, or nullptr for any other: a
  // built-in procedure runs only in that.
  virtual TSLContextImplementation* AsImplementation() { return nullptr; }
  virtual TSLContextState GetState() const = 0;
  // The phase of the tokenizer on top of the execution stack.
  virtual int32_t GetPhase() const = 0;
  virtual void SetPhase(int32_t phase) = 0;
  // Fails with "object with name '%s' not found".
  virtual TSLObject* Lookup(std::string_view name) = 0;
  virtual void PushDictionary(TSLDictionary* dictionary) = 0;
  virtual void PushNamedDictionary(std::string_view name, TSLDictionary* dictionary) = 0;
  virtual void DefineNamespace(std::string_view name, TSLObject* object) = 0;
  // Only in state idle or finished.
  virtual void PushBlock(TSLBlock* block) = 0;
  virtual void Wait(int64_t timeoutMs) = 0;
  virtual void Continue(intptr_t argument) = 0;
  virtual void Resume(intptr_t argument) = 0;

  // Executing a block or procedure pushes a tokenizer over it on the
  // execution stack.
  virtual void PushBlockTokenizer(TSLBlock& block) = 0;
  virtual void PushProcedureTokenizer(TSLProcedure& procedure) = 0;

  virtual TStackInterface& OperandStack() = 0;
  virtual TStackInterface& ExecutionStack() = 0;
  virtual TStackInterface& DictionaryStack() = 0;
  // What host methods and built-in procedures work through.
  virtual TContextInterface& GetContextInterface() = 0;

  int64_t GetWaitTimeout() const { return waitTimeout_; }
  void SetWaitTimeout(int64_t timeoutMs) { waitTimeout_ = timeoutMs; }
  // The storage name of the loaded script or a label of its own.
  const std::string& GetScriptName() const { return scriptName_; }
  void SetScriptName(std::string name) { scriptName_ = std::move(name); }
  void SetOnContinue(TContextEvent handler) { onContinue_ = std::move(handler); }
  void SetOnResume(TContextEvent handler) { onResume_ = std::move(handler); }

 protected:
  explicit TSLContext(bool autoRelease) : TSLObject(autoRelease) {}

  int64_t waitTimeout_ = kSLInfiniteWait;
  std::string scriptName_;
  TContextEvent onContinue_;
  TContextEvent onResume_;
};
