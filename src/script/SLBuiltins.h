#pragma once
// How built-in procedures are made: a procedure object per script name,
// whose class name ("TSLAddProcedure") names it in messages, with a plain
// function as its body; polymorphic procedures choose their body from a
// table of operand classes. The operand helpers below read operands in place
// (index 0 = top), check their classes exactly and fail with the typecast
// or underflow error of the procedure.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/Exception.h"
#include "script/SLContextImpl.h"
#include "script/SLInternalProcedure.h"
#include "script/Scalars.h"

class TSLBuiltinProcedure;
class TSLDictionary;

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

  // The procedures of calls and loops that the interpreter's run loop does
  // itself for their commonest operands (integers, truth values and plain
  // blocks), without a call; any other case, errors included, goes to the
  // body.
  enum class TInlineOp : uint8_t { kNone, kPop, kDup, kExch, kAdd, kSub, kLt, kLe, kGt, kGe, kIf, kIfElse };
  TInlineOp InlineOp() const { return inlineOp_; }
  void SetInlineOp(TInlineOp op) { inlineOp_ = op; }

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
  TInlineOp inlineOp_ = TInlineOp::kNone;
};

// Chooses the body by the class of one operand: the first table entry whose
// operand (at its index) is an instance of its class wins.
class TSLPolymorphProcedure : public TSLBuiltinProcedure {
 public:
  static constexpr int kMaxEntries = 7;
  struct Entry {
    bool (*isA)(const TSLObject* object);
    int index;
    TSLProcedureBody handler;
  };

  TSLPolymorphProcedure(bool autoRelease, std::string_view scriptName, std::initializer_list<Entry> entries);

 protected:
  void Run(TSLContextImplementation& context) override;

 private:
  // The body: the first entry straight away when it applies, so the
  // commonest case (two integers for add) costs one class test.
  static void Dispatch(TSLContextImplementation& context, const TSLBuiltinProcedure& self);
  // Every entry in order.
  void Choose(TSLContextImplementation& context) const;
  // Fails with "Procedure array has only 7 entries" past the table's size.
  void Register(const Entry& entry);
  [[noreturn, gnu::cold]] void NoEntryFor(const TSLObject* inspected) const;
  Entry entries_[kMaxEntries] = {};
  // The class bit of an entry whose test is SLIsA of a tagged class (0:
  // call the test), so the common dispatch calls nothing.
  uint16_t kindBits_[kMaxEntries] = {};
  int count_ = 0;
};

template <class T>
bool SLIsA(const TSLObject* object) {
  return SLCast<T>(object) != nullptr;
}

// Fills the system dictionary: every built-in procedure plus true and false.
void SLRegisterBuiltins(TSLDictionary& system);

namespace slops {

// The integer shortcuts of the run loop (TSLBuiltinProcedure::TInlineOp)
// compute as the procedures do: add and sub wrap in 64 bits, and the order
// comparisons compare numbers as reals.
inline bool IsInlineArithmetic(TSLBuiltinProcedure::TInlineOp op) {
  return op == TSLBuiltinProcedure::TInlineOp::kAdd || op == TSLBuiltinProcedure::TInlineOp::kSub;
}
inline bool IsInlineOrder(TSLBuiltinProcedure::TInlineOp op) {
  return op >= TSLBuiltinProcedure::TInlineOp::kLt && op <= TSLBuiltinProcedure::TInlineOp::kGe;
}
inline int64_t InlineArithmetic(TSLBuiltinProcedure::TInlineOp op, int64_t a, int64_t b) {
  const auto x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
  return static_cast<int64_t>(op == TSLBuiltinProcedure::TInlineOp::kAdd ? x + y : x - y);
}
inline bool InlineOrder(TSLBuiltinProcedure::TInlineOp op, int64_t a, int64_t b) {
  using Op = TSLBuiltinProcedure::TInlineOp;
  const auto x = static_cast<double>(a), y = static_cast<double>(b);
  return op == Op::kLt ? x < y : op == Op::kLe ? x <= y : op == Op::kGt ? x > y : x >= y;
}

[[noreturn]] void Underflow(TSLContextImplementation& context, const TSLBuiltinProcedure& self, int count);
// Fails unless the stack holds at least count operands.
inline void Need(TSLContextImplementation& context, const TSLBuiltinProcedure& self, int count) {
  if (context.OperandStack().Count() < count) Underflow(context, self, count);
}
inline TSLObject* Any(TSLContextImplementation& context, const TSLBuiltinProcedure& self, int index) {
  Need(context, self, index + 1);
  return context.OperandStack().Stack()->At(index);
}
[[noreturn]] void WrongClass(const TSLBuiltinProcedure& self, const char* expected, const TSLObject* found);

template <class T>
T& Arg(TSLContextImplementation& context, const TSLBuiltinProcedure& self, int index, const char* expected) {
  TSLObject* object = Any(context, self, index);
  auto* typed = SLCast<T>(object);
  if (typed == nullptr) WrongClass(self, expected, object);
  return *typed;
}

inline int64_t Int(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index) {
  return Arg<TSLLongint>(c, s, index, "TSLLongint").GetInteger();
}
inline double Real(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index) {
  return Arg<TSLDouble>(c, s, index, "TSLDouble").GetReal();
}
inline const std::string& Str(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index) {
  return Arg<TSLString>(c, s, index, "TSLString").GetText();
}
inline bool Bool(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index) {
  return Arg<TSLBoolean>(c, s, index, "TSLBoolean").GetValue();
}
inline TSLNumber& Number(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index) {
  return Arg<TSLNumber>(c, s, index, "TSLNumber");
}
// An int index or count that fits the collections' int range.
int IntIndex(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index);
// A name operand: an identifier's name (or, where allowed, a string).
const std::string& Name(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index, bool stringToo = false);
// A TSLBlock (procedures included).
inline TSLBlock& Block(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index) {
  return Arg<TSLBlock>(c, s, index, "TSLBlock");
}

inline void Drop(TSLContextImplementation& c, int count) {
  TSLStack& stack = *c.OperandStack().Stack();
  if (stack.GetCount() >= count) {
    for (int i = 0; i < count; ++i) stack.DropTop();
    return;
  }
  // Down to the empty stack's error.
  for (int i = 0; i < count; ++i) c.OperandStack().Pop(false);
}
inline void Push(TSLContextImplementation& c, TSLObject* object) { c.OperandStack().Push(object); }
inline void PushInt(TSLContextImplementation& c, int64_t value) { Push(c, TSLLongint::New(value)); }
inline void PushReal(TSLContextImplementation& c, double value) { Push(c, TSLDouble::New(value)); }
inline void PushStr(TSLContextImplementation& c, std::string text) { Push(c, new TSLString(false, std::move(text))); }
inline void PushBool(TSLContextImplementation& c, bool value) { Push(c, TSLBoolean::New(value)); }
inline void PushName(TSLContextImplementation& c, std::string name) {
  Push(c, new TSLIdent(false, std::move(name)));
}

// Drops count operands and pushes result (held across the drop).
void Replace(TSLContextImplementation& c, int count, TSLObject* result);

// Drops count operands (the caller has read them) and pushes a new T
// holding value. When the deepest of them is already exactly a T that only
// the operand stack holds (no other holder, no debug information), it takes
// the value in place instead: nobody can tell the difference, and the hot
// arithmetic of loops allocates nothing.
template <class T, class V>
void ReplaceWith(TSLContextImplementation& c, int count, V value) {
  static_assert(std::is_final_v<T>, "a descendant would lose its class in place");
  TSLStack& stack = *c.OperandStack().Stack();
  TSLObject* deepest = c.OperandStack().Peek(count - 1);
  if (deepest != nullptr && deepest->HasKind(TSLKindOf<T>::kBit) && deepest->GetRefCount() == 1 &&
      deepest->GetDbgInfo() == nullptr) {
    auto* reused = static_cast<T*>(deepest);
    if constexpr (std::is_same_v<T, TSLLongint>)
      reused->T::SetInteger(value);
    else if constexpr (std::is_same_v<T, TSLDouble>)
      reused->T::SetReal(value);
    else
      reused->SetValue(value);
    // Peek found count operands.
    for (int i = 1; i < count; ++i) stack.DropTop();
    return;
  }
  // Peek found count operands: the stack's own replacement applies.
  if (count <= 3)
    stack.ReplaceTop(count, T::New(value));
  else
    Replace(c, count, T::New(value));
}
inline void ReplaceInt(TSLContextImplementation& c, int count, int64_t value) {
  ReplaceWith<TSLLongint>(c, count, value);
}
inline void ReplaceReal(TSLContextImplementation& c, int count, double value) {
  ReplaceWith<TSLDouble>(c, count, value);
}
inline void ReplaceBool(TSLContextImplementation& c, int count, bool value) {
  ReplaceWith<TSLBoolean>(c, count, value);
}

// A deep copy as CopyObject makes it, held by the answer instead of the
// autorelease pool (the object itself for classes that copy so).
TSLRef<TSLObject> Copy(TSLObject* object);

// ASCII letters to upper case, every other byte unchanged.
std::string AsciiUpper(std::string text);

// Fails with "<procedure>.Execute: <reason>".
[[noreturn]] void Fail(const TSLBuiltinProcedure& self, const std::string& reason);

}  // namespace slops

// The families register themselves here.
namespace slbuiltins {
void Define(TSLDictionary& system, std::string_view name, TSLProcedureBody body);
void DefinePolymorph(TSLDictionary& system, std::string_view name,
                     std::initializer_list<TSLPolymorphProcedure::Entry> entries);

void RegisterStack(TSLDictionary& system);
void RegisterDictionaries(TSLDictionary& system);
void RegisterCollections(TSLDictionary& system);
void RegisterStrings(TSLDictionary& system);
void RegisterArithmetic(TSLDictionary& system);
void RegisterComparisons(TSLDictionary& system);
void RegisterConversions(TSLDictionary& system);
void RegisterControl(TSLDictionary& system);
void RegisterStorage(TSLDictionary& system);
void RegisterFiles(TSLDictionary& system);
void RegisterTime(TSLDictionary& system);
void RegisterDialogs(TSLDictionary& system);
}  // namespace slbuiltins
