/*
 * Runs built-in procedures that choose a handler by the class of one operand, and supplies the
 * operand helpers that built-in bodies call. The polymorph constructor registers its table and
 * installs Dispatch as the body; for each entry whose test is a tagged class's SLIsA, a kind bit
 * is precomputed, so matching checks a bit instead of calling the test. Dispatch tries entry 0
 * alone and falls back to Choose, which scans every entry in order and raises underflow or
 * no-entry errors. The slops helpers read operands in place, fail with typed errors and replace
 * operands with results, while Define and DefinePolymorph add unpooled procedures to the system
 * dictionary.
 */
#include "script/SLBuiltins.h"

#include <limits>

#include "runtime/Exception.h"
#include "script/SLDictionary.h"
#include "script/ScriptErrors.h"

TSLPolymorphProcedure::TSLPolymorphProcedure(bool autoRelease, std::string_view scriptName,
                                             std::initializer_list<Entry> entries)
    : TSLBuiltinProcedure(autoRelease, scriptName) {
  // An empty table would leave Dispatch reading an unregistered entry 0, so it is refused.
  if (entries.size() == 0) throw Exception(std::string(ClassName()) + ".RegisterProcedures not overwritten");
  for (const Entry& entry : entries) Register(entry);
  SetBody(&TSLPolymorphProcedure::Dispatch);
}

namespace {

template <class T>
bool TestIs(bool (*isA)(const TSLObject*), uint16_t& bit) {
  // Compares function pointers, so only the exact SLIsA<T> instantiation matches; any other test
  // yields bit 0.
  if (isA != &SLIsA<T>) return false;
  bit = TSLKindOf<T>::kBit;
  return true;
}

uint16_t KindBitOfTest(bool (*isA)(const TSLObject*)) {
  uint16_t bit = 0;
  // The || chain stops at the first match; a test found nowhere leaves bit 0, and Choose then
  // calls it.
  TestIs<TSLLongint>(isA, bit) || TestIs<TSLDouble>(isA, bit) || TestIs<TSLString>(isA, bit) ||
      TestIs<TSLBoolean>(isA, bit) || TestIs<TSLIdent>(isA, bit) || TestIs<TSLArray>(isA, bit) ||
      TestIs<TSLBlock>(isA, bit) || TestIs<TSLProcedure>(isA, bit) || TestIs<TSLDictionary>(isA, bit) ||
      TestIs<TSLNumber>(isA, bit);
  return bit;
}

}  // namespace

void TSLPolymorphProcedure::Register(const Entry& entry) {
  // The check precedes the write, so an eighth entry throws and the table stays intact.
  if (count_ >= kMaxEntries) throw Exception("Procedure array has only " + std::to_string(kMaxEntries) + " entries");
  kindBits_[count_] = KindBitOfTest(entry.isA);
  entries_[count_++] = entry;
}

// Run and the installed body take the same path.
void TSLPolymorphProcedure::Run(TSLContextImplementation& context) { Dispatch(context, *this); }

void TSLPolymorphProcedure::Dispatch(TSLContextImplementation& context, const TSLBuiltinProcedure& self) {
  const auto& procedure = static_cast<const TSLPolymorphProcedure&>(self);
  const std::vector<TSLObject*>& operands = context.OperandStack().Stack()->Entries();
  const auto index = static_cast<size_t>(procedure.entries_[0].index);
  const uint16_t bit = procedure.kindBits_[0];
  // Bit 0 or a stack too short skips the fast path; Choose then raises the underflow.
  if (bit != 0 && index < operands.size()) {
    const TSLObject* inspected = operands[operands.size() - 1 - index];
    // For add with two integers on top, entry 0 (index 0, integer) matches here and Choose is
    // never called.
    if (inspected != nullptr && inspected->HasKind(bit)) {
      procedure.entries_[0].handler(context, self);
      return;
    }
  }
  procedure.Choose(context);
}

void TSLPolymorphProcedure::Choose(TSLContextImplementation& context) const {
  const std::vector<TSLObject*>& operands = context.OperandStack().Stack()->Entries();
  const size_t count = operands.size();
  const TSLObject* inspected = nullptr;
  for (int i = 0; i < count_; ++i) {
    const auto index = static_cast<size_t>(entries_[i].index);
    // Entry index 2 on a two-operand stack reports three operands needed.
    if (index >= count) slops::Underflow(context, *this, entries_[i].index + 1);
    inspected = operands[count - 1 - index];
    const uint16_t bit = kindBits_[i];
    // With a kind bit, nil never matches; without one, the test itself decides, nil included.
    if (bit != 0 ? inspected != nullptr && inspected->HasKind(bit) : entries_[i].isA(inspected)) {
      entries_[i].handler(context, *this);
      return;
    }
  }
  // The message names the class of the operand inspected by the last entry.
  NoEntryFor(inspected);
}

void TSLPolymorphProcedure::NoEntryFor(const TSLObject* inspected) const {
  throw Exception(std::string("Procedure '") + ClassName() + "' doesn't work on object with class " +
                  SLClassName(inspected));
}

namespace slops {

void Underflow(TSLContextImplementation& context, const TSLBuiltinProcedure& self, int count) {
  const int have = context.OperandStack().Count();
  Fail(self, "stack underflow (" + std::to_string(count) + " operands needed, " + std::to_string(have) + " on the stack)");
}

void WrongClass(const TSLBuiltinProcedure& self, const char* expected, const TSLObject* found) {
  slerrors::RaiseInvalidCast(self.ClassName(), "Execute", expected, SLClassName(found));
}

int IntIndex(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index) {
  // Int fails first if the operand is not an integer.
  const int64_t value = Int(c, s, index);
  // Example: 2147483648 exceeds the int maximum and fails rather than wrapping.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    Fail(s, "index or count " + std::to_string(value) + " out of range");
  return static_cast<int>(value);
}

const std::string& Name(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index, bool stringToo) {
  TSLObject* object = Any(c, s, index);
  // The answer refers to text inside the operand, so it is valid only while that operand stays on
  // the stack.
  if (auto* ident = SLCast<TSLIdent>(object)) return ident->GetName();
  if (stringToo) {
    if (auto* text = SLCast<TSLString>(object)) return text->GetText();
  }
  // WrongClass does not return, so the missing return is never reached.
  WrongClass(s, "TSLIdent", object);
}

void Replace(TSLContextImplementation& c, int count, TSLObject* result) {
  TSLStack& stack = *c.OperandStack().Stack();
  if (count >= 1 && count <= 3 && stack.GetCount() >= count) {
    stack.ReplaceTop(count, result);
    return;
  }
  // result may be one of the operands being dropped; the reference keeps it alive until Push
  // retains it.
  TSLRef<TSLObject> hold(result);
  // On a short stack Drop raises the empty stack's error.
  Drop(c, count);
  Push(c, result);
}

TSLRef<TSLObject> Copy(TSLObject* object) {
  if (object == nullptr) return {};
  // The commonest copies, as their CopyWith makes them, without a copier.
  if (object->HasKind(kSLKindLongint))
    return TSLRef<TSLObject>(TSLLongint::New(static_cast<TSLLongint*>(object)->GetInteger()));
  if (object->HasKind(kSLKindDouble))
    return TSLRef<TSLObject>(TSLDouble::New(static_cast<TSLDouble*>(object)->GetReal()));
  if (object->HasKind(kSLKindBoolean))
    return TSLRef<TSLObject>(TSLBoolean::New(static_cast<TSLBoolean*>(object)->GetValue()));
  TSLCopier copier;
  TSLRef<TSLObject> copy(copier.Copy(object));
  copier.Commit();
  return copy;
}

std::string AsciiUpper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  return text;
}

}  // namespace slops

namespace slbuiltins {

void Define(TSLDictionary& system, std::string_view name, TSLProcedureBody body) {
  system.AddObject(name, new TSLBuiltinProcedure(false, name, body));
}

void DefinePolymorph(TSLDictionary& system, std::string_view name,
                     std::initializer_list<TSLPolymorphProcedure::Entry> entries) {
  system.AddObject(name, new TSLPolymorphProcedure(false, name, entries));
}

}  // namespace slbuiltins
