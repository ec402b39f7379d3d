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

 protected:
  TSLBuiltinProcedure(bool autoRelease, std::string_view scriptName);
  virtual void Run(TSLContextImplementation& context);

 private:
  std::string className_;
  TSLProcedureBody body_ = nullptr;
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
  // Fails with "Procedure array has only 7 entries" past the table's size.
  void Register(const Entry& entry);
  Entry entries_[kMaxEntries] = {};
  int count_ = 0;
};

template <class T>
bool SLIsA(const TSLObject* object) {
  return dynamic_cast<const T*>(object) != nullptr;
}

// Fills the system dictionary: every built-in procedure plus true and false.
void SLRegisterBuiltins(TSLDictionary& system);

namespace slops {

// Fails unless the stack holds at least count operands.
void Need(TSLContextImplementation& context, const TSLBuiltinProcedure& self, int count);
TSLObject* Any(TSLContextImplementation& context, const TSLBuiltinProcedure& self, int index);
[[noreturn]] void WrongClass(const TSLBuiltinProcedure& self, const char* expected, const TSLObject* found);

template <class T>
T& Arg(TSLContextImplementation& context, const TSLBuiltinProcedure& self, int index, const char* expected) {
  TSLObject* object = Any(context, self, index);
  auto* typed = dynamic_cast<T*>(object);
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
TSLBlock& Block(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index);

inline void Drop(TSLContextImplementation& c, int count) {
  for (int i = 0; i < count; ++i) c.OperandStack().Pop(false);
}
inline void Push(TSLContextImplementation& c, TSLObject* object) { c.OperandStack().Push(object); }
inline void PushInt(TSLContextImplementation& c, int64_t value) { Push(c, new TSLLongint(false, value)); }
inline void PushReal(TSLContextImplementation& c, double value) { Push(c, new TSLDouble(false, value)); }
inline void PushStr(TSLContextImplementation& c, std::string text) { Push(c, new TSLString(false, std::move(text))); }
inline void PushBool(TSLContextImplementation& c, bool value) { Push(c, new TSLBoolean(false, value)); }
inline void PushName(TSLContextImplementation& c, std::string name) {
  Push(c, new TSLIdent(false, std::move(name)));
}

// Drops count operands and pushes result (held across the drop).
void Replace(TSLContextImplementation& c, int count, TSLObject* result);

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
