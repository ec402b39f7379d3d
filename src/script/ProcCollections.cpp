// Built-in procedures on arrays, dictionaries and records as collections.
#include <vector>

#include "script/SLBuiltins.h"
#include "script/SLDictionary.h"
#include "script/SLRecord.h"

using namespace slops;

namespace {

// Operand 0 is the top of the stack, so index counts down from the top; the object must be a
// TSLArray or the call fails with that class name.
TSLArray& Array(TSLContextImplementation& c, const TSLBuiltinProcedure& s, int index) {
  return Arg<TSLArray>(c, s, index, "TSLArray");
}

// Takes the count n from the top and the n items below it, so the script writes the items and then
// their count, as in "a b c 3 carr".
void CArr(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const int n = IntIndex(c, s, 0);
  if (n < 0) Fail(s, "negative count " + std::to_string(n));
  // Checks that there are n items plus the count before any of them is read.
  Need(c, s, n + 1);
  TSLRef<TSLArray> array(new TSLArray(false));
  array->Reserve(n);
  // Adds the deepest item first, so the array keeps the order the items were pushed in: for "a b c
  // 3", depth 3 is a, depth 2 is b and depth 1 is c, giving [a b c].
  for (int i = n; i >= 1; --i) array->Add(Any(c, s, i));
  // Replaces the count and all n items with the new array.
  Replace(c, n + 1, array.get());
}

void CountArray(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  ReplaceInt(c, 1, Array(c, s, 0).GetCount());
}
void CountDict(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  ReplaceInt(c, 1, Arg<TSLDictionary>(c, s, 0, "TSLDictionary").GetCount());
}

// The index is on top and the array is below it; both are replaced by the entry.
void GetArray(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Replace(c, 2, Array(c, s, 1).GetObjAtIndex(IntIndex(c, s, 0)));
}
// Serves both dictionaries and records through their shared named-collection base, with the name
// on top.
void GetNamed(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Replace(c, 2, Arg<TSLNamedCollection>(c, s, 1, "TSLNamedCollection").GetObjWithName(Name(c, s, 0)));
}

// The value is on top, then the index, then the array; all three are dropped and nothing is
// pushed.
void PutArray(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Array(c, s, 2).SetObjAtIndex(IntIndex(c, s, 1), Any(c, s, 0));
  Drop(c, 3);
}
void PutDict(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Arg<TSLDictionary>(c, s, 2, "TSLDictionary").AddObject(Name(c, s, 1), Any(c, s, 0));
  Drop(c, 3);
}
void PutRecord(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Arg<TSLRecord>(c, s, 2, "TSLRecord").SetObjWithName(Name(c, s, 1), Any(c, s, 0));
  Drop(c, 3);
}

// The index is on top of the array; both are dropped.
void DelArray(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Array(c, s, 1).Delete(IntIndex(c, s, 0));
  Drop(c, 2);
}
void DelDict(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Arg<TSLDictionary>(c, s, 1, "TSLDictionary").RemoveObject(Name(c, s, 0, true));
  Drop(c, 2);
}

// The operands are laid out like put: the array, then the index, then the value on top.
void Ins(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Array(c, s, 2).Insert(IntIndex(c, s, 1), Any(c, s, 0));
  Drop(c, 3);
}

// start and count must name a range inside a collection of size total.
void CheckRange(const TSLBuiltinProcedure& s, int64_t start, int64_t count, int64_t total) {
  // The arguments are 64-bit, so start + count cannot overflow even for int inputs near their
  // limit. With a total of 5, start 3 and count 2 pass because 3 + 2 = 5, while count 3 fails.
  if (start < 0 || count < 0 || start + count > total)
    Fail(s, "range " + std::to_string(start) + ", " + std::to_string(count) + " outside 0.." + std::to_string(total));
}

// The operands are the array, then start, then count on top; the result holds entries start
// through start + count - 1, and a count of 0 gives an empty array.
void GetSubArr(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLArray& array = Array(c, s, 2);
  const int start = IntIndex(c, s, 1), count = IntIndex(c, s, 0);
  CheckRange(s, start, count, array.GetCount());
  TSLRef<TSLArray> part(new TSLArray(false));
  part->Reserve(count);
  for (int i = 0; i < count; ++i) part->Add(array.GetObjAtIndex(start + i));
  Replace(c, 3, part.get());
}

void PutSubArr(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLArray& target = Array(c, s, 2);
  const int start = IntIndex(c, s, 1);
  TSLArray& source = Array(c, s, 0);
  // start may equal the target's count, but it may not lie past it.
  if (start < 0 || start > target.GetCount())
    Fail(s, "start " + std::to_string(start) + " outside 0.." + std::to_string(target.GetCount()));
  // The source's entries as they are now: the target may be the source.
  std::vector<TSLRef<TSLObject>> entries;
  entries.reserve(static_cast<size_t>(source.GetCount()));
  for (int k = 0; k < source.GetCount(); ++k) entries.emplace_back(source.GetObjAtIndex(k));
  // Writes the entry that was at source index k into target index start + k.
  for (size_t k = 0; k < entries.size(); ++k) target.SetObjAtIndex(start + static_cast<int>(k), entries[k].get());
  // Drops only the source and start, so the target array stays on the stack.
  Drop(c, 2);
}

// The record type dictionary is on top, the pair count k is below it, and below that come k
// name/value pairs.
void CRec(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLDictionary& type = Arg<TSLDictionary>(c, s, 0, "TSLDictionary");
  const int k = IntIndex(c, s, 1);
  if (k < 0) Fail(s, "negative count " + std::to_string(k));
  // Needs the type, k and 2k pair operands; with k = 2 that is 6.
  Need(c, s, 2 * k + 2);
  TSLRef<TSLRecord> record(TSLRecord::CreateRecord(false, &type));
  // Pair i has its value at depth 2 + 2i and its name one deeper, so the pair nearest the count is
  // set first; with k = 2, depths 2 and 3 hold the first pair and depths 4 and 5 the second.
  for (int i = 0; i < k; ++i) record->SetObjWithName(Name(c, s, 3 + 2 * i), Any(c, s, 2 + 2 * i));
  Replace(c, 2 * k + 2, record.get());
}

void GetRecType(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // Replaces the record with a name object that holds its record type's name.
  Replace(c, 1, new TSLIdent(false, Arg<TSLRecord>(c, s, 0, "TSLRecord").GetRecordTypeName()));
}

void GetIdent(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  Replace(c, 1, new TSLIdent(false, Arg<TSLComposite>(c, s, 0, "TSLComposite").GetName()));
}

}  // namespace

void slbuiltins::RegisterCollections(TSLDictionary& system) {
  Define(system, "carr", CArr);
  // The number in each entry is the depth of the operand the class test looks at: 0 for count, 1
  // for get and del, where the key sits on top, and 2 for put, where the value and key sit above
  // the collection.
  DefinePolymorph(system, "count", {{SLIsA<TSLArray>, 0, CountArray}, {SLIsA<TSLDictionary>, 0, CountDict}});
  DefinePolymorph(system, "get",
                  {{SLIsA<TSLArray>, 1, GetArray}, {SLIsA<TSLDictionary>, 1, GetNamed}, {SLIsA<TSLRecord>, 1, GetNamed}});
  DefinePolymorph(system, "put",
                  {{SLIsA<TSLArray>, 2, PutArray}, {SLIsA<TSLDictionary>, 2, PutDict}, {SLIsA<TSLRecord>, 2, PutRecord}});
  DefinePolymorph(system, "del", {{SLIsA<TSLArray>, 1, DelArray}, {SLIsA<TSLDictionary>, 1, DelDict}});
  Define(system, "ins", Ins);
  Define(system, "getsubarr", GetSubArr);
  Define(system, "putsubarr", PutSubArr);
  Define(system, "crec", CRec);
  Define(system, "getrectype", GetRecType);
  Define(system, "getident", GetIdent);
}
