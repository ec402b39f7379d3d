#pragma once
// What the bodies of built-in procedures are written with: procedures that
// choose their body from a table of operand classes, and the operand
// helpers, which read operands in place (index 0 = top), check their
// classes exactly and fail with the typecast or underflow error of the
// procedure. Each family (Proc*.cpp) registers its procedures through
// Define; BuiltinRegistry.h fills the system dictionary with them all.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/Exception.h"
#include "script/BuiltinProcedure.h"
#include "script/BuiltinSemantics.h"
#include "script/SLContextImpl.h"
#include "script/Scalars.h"

class TSLDictionary;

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

namespace slops {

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

// The result of a built-in in place of its count operands (1 to 3, which
// it has read), as BuiltinSemantics.h puts it there.
inline void ReplaceInt(TSLContextImplementation& c, int count, int64_t value) {
  ReplaceInt(*c.OperandStack().Stack(), count, value);
}
inline void ReplaceReal(TSLContextImplementation& c, int count, double value) {
  ReplaceReal(*c.OperandStack().Stack(), count, value);
}
inline void ReplaceBool(TSLContextImplementation& c, int count, bool value) {
  ReplaceBool(*c.OperandStack().Stack(), count, value);
}

// A deep copy as CopyObject makes it, held by the answer instead of the
// autorelease pool (the object itself for classes that copy so).
TSLRef<TSLObject> Copy(TSLObject* object);

// ASCII letters to upper case, every other byte unchanged.
std::string AsciiUpper(std::string text);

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
