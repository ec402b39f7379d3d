// Built-in procedures on dictionaries, the dictionary stack and namespaces.
#include "script/SLBuiltins.h"
#include "script/SLRecord.h"
#include "script/ScriptErrors.h"
#include "script/StorageManager.h"

using namespace slops;

namespace {

// The standard dictionaries at the bottom of every context's stack:
// "System", "Create" and "Global".
constexpr int kStandardDictionaries = 3;

TSLDictionary& Dict(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index) {
  return Arg<TSLDictionary>(c, s, index, "TSLDictionary");
}

// Stores value under name, replacing what the name held.
void Store(TSLNamedCollection& target, std::string_view name, TSLObject* value) {
  if (auto* record = dynamic_cast<TSLRecord*>(&target)) {
    record->SetObjWithName(name, value);
    return;
  }
  // The reference keeps value alive if removing the old entry frees the last other reference to
  // it, as happens when the value being stored is the same object.
  TSLRef<TSLObject> hold(value);
  if (target.NameExists(name)) target.RemoveObjWithName(name);
  target.SetObjWithName(name, value);
}

// The name is below the value, as in "name value def".
void Def(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Need(c, s, 2);
  const std::string name = Name(c, s, 1);
  // The reference keeps the value alive after Drop removes it from the stack.
  TSLRef<TSLObject> value(Any(c, s, 0));
  // A name without ':' goes into the current dictionary; a name with ':' is resolved through the
  // namespaces.
  if (name.find(':') == std::string::npos) {
    Store(c.CurrentDictionary(), name, value.get());
    Drop(c, 2);
    return;
  }
  const TSLResolved where = c.Resolve(name);
  Drop(c, 2);
  // Errors are raised after the operands are dropped.
  if (where.namespaceMissing) throw ESLScriptError("namespace '" + where.namespaceName + "' not found");
  if (where.dictionary == nullptr) throw Exception("object with name '" + name + "' not found");
  Store(*where.dictionary, where.lastSegment, value.get());
}

// The dictionary is below the key; a key that is not there is skipped without error.
void Undef(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLDictionary& dictionary = Dict(c, s, 1);
  const std::string key = Name(c, s, 0, true);
  if (dictionary.NameExists(key)) dictionary.RemoveObjWithName(key);
  Drop(c, 2);
}

void Known(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const bool known = Dict(c, s, 1).NameExists(Name(c, s, 0));
  ReplaceBool(c, 2, known);
}

void GKnown(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Searches the way name resolution does, instead of one dictionary.
  const bool known = c.Resolve(Name(c, s, 0)).found;
  ReplaceBool(c, 1, known);
}

void NKnown(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const bool known = c.Namespaces().NameExists(Str(c, s, 0));
  ReplaceBool(c, 1, known);
}

void CNamespace(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string name = Str(c, s, 0);
  TSLRef<TSLDictionary> space(new TSLDictionary(false));
  // The reference keeps the new dictionary alive during the definition.
  c.DefineNamespace(name, space.get());
  Drop(c, 1);
}

void MakeDict(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int capacity = IntIndex(c, s, 0);
  auto* dictionary = new TSLDictionary(false);
  // A capacity outside 1..99999 leaves the default capacity.
  if (capacity > 0 && capacity < 100000) dictionary->SetCapacity(capacity);
  Replace(c, 1, dictionary);
}

// The pairs are written key then value, followed by the count n, as in "k0 v0 k1 v1 2 cdict".
void CDict(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int n = IntIndex(c, s, 0);
  if (n < 0) Fail(s, "negative count " + std::to_string(n));
  Need(c, s, 2 * n + 1);
  TSLRef<TSLDictionary> dictionary(new TSLDictionary(false));
  for (int i = 0; i < n; ++i) {
    // The first pair is the deepest: with n = 2, i = 0 reads the key at depth 4 and the value at
    // 3, and i = 1 reads them at depths 2 and 1.
    const int keyIndex = 2 * (n - i);
    dictionary->AddObject(Name(c, s, keyIndex), Any(c, s, keyIndex - 1));
  }
  Replace(c, 2 * n + 1, dictionary.get());
}

void Begin(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLDictionary& dictionary = Dict(c, s, 0);
  c.PushDictionary(&dictionary);
  Drop(c, 1);
}

void End(TSLContextImplementation& c, const TSLBuiltinProcedure&) {
  // The dictionary stack never drops below the three standard dictionaries.
  if (c.DictionaryStack().Count() <= kStandardDictionaries) throw ESLScriptError("tried to delete global dictionary");
  c.DictionaryStack().Pop(false);
}

void CurrentDict(TSLContextImplementation& c, const TSLBuiltinProcedure&) { Push(c, &c.CurrentDictionary()); }

void Import(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string name = Str(c, s, 0);
  if (c.Storage() == nullptr) Fail(s, "no storage manager");
  c.Storage()->ImportIntoContext(name, c);
  Drop(c, 1);
}

// The dictionary is deepest, then the name, then the value on top; it replaces the name like def,
// but in the given dictionary.
void Puts(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLDictionary& dictionary = Dict(c, s, 2);
  Store(dictionary, Name(c, s, 1), Any(c, s, 0));
  Drop(c, 3);
}

}  // namespace

void slbuiltins::RegisterDictionaries(TSLDictionary& system) {
  Define(system, "def", Def);
  Define(system, "undef", Undef);
  Define(system, "known", Known);
  Define(system, "gknown", GKnown);
  Define(system, "nknown", NKnown);
  Define(system, "cnamespace", CNamespace);
  Define(system, "dict", MakeDict);
  Define(system, "cdict", CDict);
  Define(system, "begin", Begin);
  Define(system, "end", End);
  Define(system, "currentdict", CurrentDict);
  Define(system, "import", Import);
  Define(system, "puts", Puts);
}
