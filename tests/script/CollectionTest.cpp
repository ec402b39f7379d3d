// Arrays, stacks, dictionaries, records and host-class instances: indexing
// and its errors, key order, typed access, copies, assignment, equality and
// walks, including shared and cyclic structures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestKit.h"
#include "script/SLArray.h"
#include "script/SLClass.h"
#include "script/SLContextImpl.h"
#include "script/SLDictionary.h"
#include "script/SLRecord.h"
#include "script/Scalars.h"
#include "script/ScriptClass.h"

namespace {

using CollectionTest = ScriptTest;

// Each call makes a new object that the tests pass straight into a collection call, keeping no
// pointer of their own to release.
TSLString* Str(const char* text) { return new TSLString(false, text); }
TSLLongint* Int(int64_t value) { return new TSLLongint(false, value); }

// The texts of a collection's string entries in index order ("-" for nil).
std::string Texts(const TSLCollection& collection) {
  std::string out;
  for (int i = 0; i < collection.GetCount(); ++i) {
    // The cast gives null both for nil entries and for entries that are not strings, so both print
    // as "-"; an array holding "a", "b", "c" and nil gives "abc-".
    const auto* text = dynamic_cast<const TSLString*>(collection.GetObjAtIndex(i));
    out += text ? text->GetText() : "-";
  }
  return out;
}

std::string Names(const TSLNamedCollection& collection) {
  std::string out;
  // Every name is followed by one blank, so expected texts end in a space, such as "A b ".
  for (int i = 0; i < collection.GetCount(); ++i) out += collection.GetNameAtIndex(i) + " ";
  return out;
}

TEST_F(CollectionTest, ArrayIndexingAndItsErrors) {
  auto array = MakeSLRef<TSLArray>();
  array->Add(Str("a"));
  // With one entry, index 1 equals the count and the store appends, giving "ac"; the insert at 1
  // then makes "abc".
  array->SetObjAtIndex(1, Str("c"));  // index == count appends
  array->Insert(1, Str("b"));
  array->Add(nullptr);
  EXPECT_EQ(Texts(*array), "abc-");
  // Index 3 holds the nil added above, so this store replaces it, giving "abcd"; deleting index 0
  // then shifts the rest down to "bcd".
  array->SetObjAtIndex(3, Str("d"));
  array->Delete(0);
  EXPECT_EQ(Texts(*array), "bcd");
  // Growing the count pads with nil entries, shown as "-"; shrinking it drops entries from the
  // end.
  array->SetCount(5);
  EXPECT_EQ(Texts(*array), "bcd--");
  array->SetCount(1);
  EXPECT_EQ(Texts(*array), "b");

  // Each action must raise, and the text names the class, the call, the index and, for stores, the
  // count at that moment (1). A fetch at index 1 fails although a store there would append: only
  // stores accept index == count.
  const struct {
    std::function<void()> action;
    const char* text;
  } cases[] = {
      {[&] { array->GetObjAtIndex(1); }, "TSLArray.ObjectAtIndex: no object to fetch at index 1"},
      {[&] { array->GetObjAtIndex(-1); }, "TSLArray.ObjectAtIndex: no object to fetch at index -1"},
      {[&] { array->SetObjAtIndex(2, nullptr); }, "TSLArray.SetObjAtIndex: index (2) out of bounds (1)"},
      {[&] { array->InsObjAtIndex(-1, nullptr); }, "TSLArray.InsObjAtIndex: index (-1) out of bounds (1)"},
      {[&] { array->DelObjAtIndex(1); }, "TSLArray.DelObjAtIndex: index (1) out of bounds (1)"},
      {[&] { array->SetCount(-1); }, "TSLArray.SetCount: count (-1) out of bounds"},
  };
  for (const auto& c : cases) EXPECT_EQ(RaisedText(c.action), c.text);
  EXPECT_EQ(Texts(*array), "b") << "failed stores change nothing";

  auto twin = MakeSLRef<TSLString>("b");
  // The twin holds the same text "b" but is a different object, so the search finds nothing.
  EXPECT_EQ(array->IndexOf(twin.get()), -1) << "IndexOfObject compares identity";
  EXPECT_EQ(array->IndexOf(array->GetObjAtIndex(0)), 0);
}

TEST_F(CollectionTest, StackIndexZeroIsTheTop) {
  auto stack = MakeSLRef<TSLStack>();
  // Index 0 is the most recent push, so pushing a, b, c reads "cba" from index 0 up.
  stack->Push(Str("a"));
  stack->Push(Str("b"));
  stack->Push(Str("c"));
  EXPECT_EQ(Texts(*stack), "cba");
  stack->Add(Str("z"));  // SetObjAtIndex(count): the bottom
  EXPECT_EQ(Texts(*stack), "cbaz");
  stack->Insert(0, Str("x"));  // just below the top
  EXPECT_EQ(Texts(*stack), "cxbaz");
  // Index 1 holds "x" from the insert, so "cxbaz" becomes "cybaz"; deleting index 4 drops the "z"
  // added at the bottom.
  stack->SetObjAtIndex(1, Str("y"));
  stack->Delete(4);
  EXPECT_EQ(Texts(*stack), "cyba");
  EXPECT_EQ(stack->IndexOf(stack->GetObjAtIndex(2)), 2);

  TSLObject* top = stack->Pop(true);
  EXPECT_EQ(static_cast<TSLString*>(top)->GetText(), "c") << "handed out pooled, still alive";
  // After the first pop the stack holds "yba"; this pop gives back nullptr instead of the removed
  // object.
  EXPECT_EQ(stack->Pop(false), nullptr);
  stack->Clear();
  // On an empty stack both forms fail at index -1: Pop(true) while fetching the top, Pop(false)
  // while deleting it, so Pop(false) never fetches.
  EXPECT_EQ(RaisedText([&] { stack->Pop(true); }), "TSLStack.ObjectAtIndex: no object to fetch at index -1");
  EXPECT_EQ(RaisedText([&] { stack->Pop(false); }), "TSLStack.DelObjAtIndex: index (-1) out of bounds (0)");
}

TEST_F(CollectionTest, DictionaryKeysIgnoreCaseAndStaySorted) {
  auto dictionary = MakeSLRef<TSLDictionary>();
  // Names keep the case they were added with but sort ignoring case, and "_x" lands before every
  // name starting with a letter.
  for (const char* name : {"b", "Abc", "C", "_x", "a1", "a"}) dictionary->AddObject(name, Str(name));
  EXPECT_EQ(Names(*dictionary), "_x a a1 Abc b C ");
  // Lookups ignore case; "Abc" sits at index 3 of the sorted order counted from 0.
  EXPECT_EQ(dictionary->GetStringWithName("aBC"), "Abc");
  EXPECT_EQ(dictionary->IndexOfName("ABC"), 3);
  EXPECT_EQ(dictionary->IndexOfName("nope"), -1);
  EXPECT_TRUE(dictionary->NameExists("_X"));

  // Names differing only in case count as duplicates. Storing nil under an existing name is
  // refused with the duplicate text, the two removal calls report a missing name in different
  // words, and every index-based store is refused outright in a named collection.
  const struct {
    std::function<void()> action;
    const char* text;
  } cases[] = {
      {[&] { dictionary->AddObject("ABC", nullptr); }, "TSLDictionary.AddObject: object with name 'ABC' already exists"},
      {[&] { dictionary->SetObjWithName("abc", nullptr); },
       "TSLDictionary.SetObjWithName: object with name 'abc' already exists"},
      {[&] { dictionary->GetObjWithName("Zed"); }, "TSLDictionary error: no object named Zed"},
      {[&] { dictionary->RemoveObjWithName("q"); }, "TSLDictionary.RemoveObject: no object found with name 'q'"},
      {[&] { dictionary->RemoveObject("q"); }, "TSLDictionary.RemoveObject: object with name 'q' not found"},
      {[&] { dictionary->GetObjAtIndex(6); }, "TSLDictionary.GetObjAtIndex: index (6) out of bounds (6)"},
      {[&] { dictionary->GetNameAtIndex(-1); }, "TSLDictionary.GetNameAtIndex: index (-1) out of bounds (6)"},
      {[&] { dictionary->Add(nullptr); }, "TSLDictionary.SetObjAtIndex: not allowed in named collection"},
      {[&] { dictionary->Insert(0, nullptr); }, "TSLDictionary.InsObjAtIndex: not allowed in named collection"},
      {[&] { dictionary->Delete(0); }, "TSLDictionary.DelObjAtIndex: not allowed in named collection"},
      {[&] { dictionary->SetCount(0); }, "TSLDictionary.SetCount: not allowed in named collection"},
  };
  for (const auto& c : cases) EXPECT_EQ(RaisedText(c.action), c.text);

  // Removal by object name also ignores case, so "ABC" removes "Abc".
  dictionary->RemoveObject("ABC");
  EXPECT_EQ(Names(*dictionary), "_x a a1 b C ");
}

TEST_F(CollectionTest, TypedAccessNeverConverts) {
  auto dictionary = MakeSLRef<TSLDictionary>();
  dictionary->SetIntegerWithName("Count", 3);
  dictionary->SetStringWithName("Name", "x");
  TSLObject* name = dictionary->GetObjWithName("Name");
  dictionary->SetStringWithName("NAME", "y");
  EXPECT_EQ(dictionary->GetObjWithName("Name"), name) << "changed in place";
  EXPECT_EQ(dictionary->GetStringWithName("name"), "y");
  dictionary->SetBooleanWithName("On", true);
  EXPECT_TRUE(dictionary->GetBooleanWithName("on"));

  // Typed getters never convert: "Count" holds a TSLLongint, so reading it as a real raises
  // instead of giving 3.0.
  EXPECT_EQ(RaisedText([&] { dictionary->GetRealWithName("Count"); }),
            "TSLDictionary.GetRealWithName: invalid typecast (TSLLongint is not a TSLDouble)");
  EXPECT_EQ(RaisedText([&] { dictionary->GetStringWithName("Missing"); }),
            "TSLDictionary error: no object named Missing");
  // A name holding another class refuses the new value, which is freed again.
  EXPECT_EQ(RaisedText([&] { dictionary->SetStringWithName("Count", "3"); }),
            "TSLDictionary.SetObjWithName: object with name 'Count' already exists");
  // The refused store left the original integer untouched.
  EXPECT_EQ(dictionary->GetIntegerWithName("Count"), 3);

  auto array = MakeSLRef<TSLArray>();
  // On an empty array index 0 equals the count, so this store appends; index 1 then appends again,
  // while index 5 with count 2 is refused.
  array->SetStringAtIndex(0, "first");
  array->SetRealAtIndex(1, 2.5);
  EXPECT_EQ(array->GetStringAtIndex(0), "first");
  EXPECT_EQ(array->GetRealAtIndex(1), 2.5);
  EXPECT_EQ(RaisedText([&] { array->SetStringAtIndex(5, "far"); }),
            "TSLArray.SetObjAtIndex: index (5) out of bounds (2)");
  EXPECT_EQ(RaisedText([&] { array->GetIntegerAtIndex(1); }),
            "TSLArray.GetIntegerAtIndex: invalid typecast (TSLDouble is not a TSLLongint)");
}

// A record type: fields b (default 2) and A (default 'x').
TSLRef<TSLDictionary> RecordType() {
  // The names are added as "b" then "A", so the sorted order puts "A" first.
  auto type = MakeSLRef<TSLDictionary>();
  type->SetName("Point");
  type->AddObject("b", Int(2));
  type->AddObject("A", Str("x"));
  return type;
}

TEST_F(CollectionTest, RecordFieldsFollowTheTypesSortedNames) {
  auto type = RecordType();
  // The record takes one field for each name in the type, in the type's sorted order, each
  // starting with a copy of the type's value.
  TSLRef<TSLRecord> record(TSLRecord::CreateRecord(false, type.get()));
  EXPECT_EQ(Names(*record), "A b ");
  EXPECT_EQ(record->GetRecordTypeName(), "Point");
  EXPECT_NE(record->GetObjWithName("b"), type->GetObjWithName("b")) << "values are copies";
  EXPECT_EQ(record->GetIntegerWithName("B"), 2);

  record->SetObjWithName("b", Int(7));
  // Index 1 is field "b", because "A" sorts before it.
  EXPECT_EQ(record->GetIntegerAtIndex(1), 7);
  // Removing a record field only sets its value to nil, as the next two checks show.
  record->RemoveObjWithName("A");
  EXPECT_EQ(record->GetObjWithName("A"), nullptr);
  EXPECT_TRUE(record->NameExists("A")) << "the field stays, with a nil value";

  // The copy refers to the same type object and has equal field values.
  TSLRef<TSLRecord> copy(static_cast<TSLRecord*>(record->CopyObject()));
  EXPECT_EQ(copy->GetType(), type.get());
  EXPECT_EQ(copy->GetIntegerWithName("b"), 7);
  EXPECT_TRUE(copy->IsEqual(record.get()));

  // Clearing a record resets each field to its type's default instead of emptying it, so A is "x"
  // and b is 2 again, while the copy still holds b = 7 and A = nil and so differs.
  record->Clear();
  EXPECT_EQ(record->GetStringWithName("A"), "x");
  EXPECT_EQ(record->GetIntegerWithName("b"), 2);
  EXPECT_FALSE(copy->IsEqual(record.get()));

  // Unknown field names fail with the lookup's message for stores and removals too, and "a"
  // clashes with field "A" because names ignore case.
  const struct {
    std::function<void()> action;
    const char* text;
  } cases[] = {
      {[&] { record->GetObjWithName("zz"); }, "TSLRecord.GetObjWithName: object with name 'zz' not found"},
      {[&] { record->SetObjWithName("zz", nullptr); }, "TSLRecord.GetObjWithName: object with name 'zz' not found"},
      {[&] { record->RemoveObjWithName("zz"); }, "TSLRecord.GetObjWithName: object with name 'zz' not found"},
      {[&] { record->GetNameAtIndex(2); }, "TSLRecord.GetNameAtIndex: index (2) out of bounds (2)"},
      {[&] { record->Add(nullptr); }, "TSLRecord.SetObjAtIndex: not allowed in named collection"},
      {[&] { record->AddObject("a", nullptr); }, "TSLRecord.AddObject: object with name 'a' already exists"},
  };
  for (const auto& c : cases) EXPECT_EQ(RaisedText(c.action), c.text);
}

TEST_F(CollectionTest, CopiesAreDeepAndKeepTheirClassRules) {
  auto procedure = MakeSLRef<TSLProcedure>();
  // The copy at 213 comes back as a plain TSLArray and is not executable, whatever the procedure's
  // flag was.
  procedure->SetExecutable(true);
  procedure->Add(Int(1));
  TSLObject* procedureCopy = procedure->CopyObject();
  EXPECT_STREQ(procedureCopy->ClassName(), "TSLArray");
  EXPECT_FALSE(procedureCopy->IsExecutable());

  auto stack = MakeSLRef<TSLStack>();
  stack->Push(Str("a"));
  stack->Push(Str("b"));
  // A stack copy keeps its class and its top-first order, "ba".
  auto* stackCopy = static_cast<TSLStack*>(stack->CopyObject());
  EXPECT_STREQ(stackCopy->ClassName(), "TSLStack");
  EXPECT_EQ(Texts(*stackCopy), "ba");

  auto dictionary = MakeSLRef<TSLDictionary>();
  dictionary->SetName("Root");
  dictionary->AddObject("Inner", new TSLDictionary(false));
  auto* copy = static_cast<TSLDictionary*>(dictionary->CopyObject());
  EXPECT_EQ(copy->GetName(), "Root");
  // The nested dictionary was copied as well: a name added to the copy's "Inner" leaves the
  // original's "Inner" empty.
  static_cast<TSLDictionary*>(copy->GetObjWithName("Inner"))->SetStringWithName("New", "x");
  EXPECT_EQ(static_cast<TSLDictionary*>(dictionary->GetObjWithName("Inner"))->GetCount(), 0);
}

TEST_F(CollectionTest, CopiesKeepSharingAndCycles) {
  auto shared = MakeSLRef<TSLDictionary>();
  auto outer = MakeSLRef<TSLArray>();
  outer->Add(shared.get());
  outer->Add(shared.get());
  // The array now holds the shared dictionary twice and itself once.
  outer->Add(outer.get());  // a cycle
  // The copy makes one new dictionary used at both indexes 0 and 1, and its self-reference points
  // to the copy, not to the original.
  auto* copy = static_cast<TSLArray*>(outer->CopyObject());
  EXPECT_NE(copy->GetObjAtIndex(0), shared.get());
  EXPECT_EQ(copy->GetObjAtIndex(0), copy->GetObjAtIndex(1));
  EXPECT_EQ(copy->GetObjAtIndex(2), copy);
  // Equality still ends on the cycle and holds both ways.
  EXPECT_TRUE(copy->IsEqual(outer.get()));
  EXPECT_TRUE(outer->IsEqual(copy));
  // Cycles are not collected: take both apart.
  copy->Clear();
  outer->Clear();
}

TEST_F(CollectionTest, TooDeepStructuresFailToCopyAndCompareWithoutLeaking) {
  auto outer = MakeSLRef<TSLArray>();
  TSLArray* inner = outer.get();
  // Each array holds the next, building a chain kSLMaxNesting + 5 levels deep, past the limit that
  // copying, comparing, walking and encoding each check.
  for (int i = 0; i < kSLMaxNesting + 5; ++i) {
    auto* next = new TSLArray(false);
    inner->Add(next);
    inner = next;
  }
  EXPECT_EQ(RaisedText([&] { outer->CopyObject(); }), "TSLArray.CopyObject: nesting too deep");
  EXPECT_EQ(RaisedText([&] { outer->IsEqual(outer.get()); }), "TSLArray.IsEqual: nesting too deep");
  EXPECT_EQ(RaisedText([&] { outer->ForEach(false, [](const TForEachInfo&, bool&) {}); }),
            "TSLArray.ForEach: nesting too deep");
  EXPECT_EQ(RaisedText([&] { Encode(outer.get()); }), "TSLStreamEncoder.WriteObject: nesting too deep");
}

TEST_F(CollectionTest, AssignReplacesContentsFromTheRightKindOfSource) {
  auto source = MakeSLRef<TSLDictionary>();
  source->SetName("Src");
  source->AddObject("b", Str("2"));
  source->AddObject("a", Str("1"));
  auto array = MakeSLRef<TSLArray>();
  array->Add(Str("old"));
  // Assigning replaces the old contents with the source's values in the source's sorted name
  // order, "a" then "b", giving "12", and takes the source's name.
  array->AssignObject(source.get());
  EXPECT_EQ(Texts(*array), "12");
  EXPECT_EQ(array->GetName(), "Src");

  auto dictionary = MakeSLRef<TSLDictionary>();
  dictionary->AddObject("keep", Str("k"));
  // A dictionary accepts only a named collection, and after the refusal it still holds its one
  // entry.
  EXPECT_EQ(RaisedText([&] { dictionary->AssignObject(array.get()); }),
            "TSLDictionary.AssignObject: invalid typecast (TSLArray is not a TSLNamedCollection)");
  EXPECT_EQ(dictionary->GetCount(), 1);
  dictionary->AssignObject(dictionary.get());
  EXPECT_EQ(dictionary->GetStringWithName("keep"), "k") << "assigning to itself changes nothing";
  dictionary->AssignObject(source.get());
  // Assignment replaces "keep" with the source's names.
  EXPECT_EQ(Names(*dictionary), "a b ");

  // A record takes the values of the fields the source names.
  auto type = RecordType();
  TSLRef<TSLRecord> record(TSLRecord::CreateRecord(false, type.get()));
  auto values = MakeSLRef<TSLDictionary>();
  // "B" matches field "b" ignoring case; field "A" is not named in the source and keeps its
  // default "x".
  values->AddObject("B", Int(9));
  record->AssignObject(values.get());
  EXPECT_EQ(record->GetIntegerWithName("b"), 9);
  EXPECT_EQ(record->GetStringWithName("A"), "x");
  values->AddObject("zz", Int(1));
  // A name the record type lacks makes the assign raise with the record's lookup message.
  EXPECT_EQ(RaisedText([&] { record->AssignObject(values.get()); }),
            "TSLRecord.GetObjWithName: object with name 'zz' not found");
  EXPECT_EQ(record->GetIntegerWithName("b"), 9);
}

TEST_F(CollectionTest, EqualityFollowsTheReceiversClassAndNames) {
  auto array = MakeSLRef<TSLArray>();
  auto block = MakeSLRef<TSLBlock>();
  // Both receive the same entries, 1 and nil.
  for (TSLArray* a : {array.get(), static_cast<TSLArray*>(block.get())}) {
    a->Add(Int(1));
    a->Add(nullptr);
  }
  array->SetName("One");
  // Equality checks that the argument is of the receiver's class, so an array accepts a block but
  // not the other way round; the name set at 307 is not compared.
  EXPECT_TRUE(array->IsEqual(block.get())) << "a block is an array; names do not count";
  EXPECT_FALSE(block->IsEqual(array.get())) << "an array is not a block";
  block->SetObjAtIndex(1, Int(2));
  EXPECT_FALSE(array->IsEqual(block.get())) << "nil equals only nil";

  auto lower = MakeSLRef<TSLDictionary>();
  auto upper = MakeSLRef<TSLDictionary>();
  lower->AddObject("key", Int(1));
  upper->AddObject("KEY", Int(1));
  EXPECT_FALSE(lower->IsEqual(upper.get())) << "names must be byte-identical";
  upper->RemoveObject("Key");
  upper->AddObject("key", Int(1));
  EXPECT_TRUE(lower->IsEqual(upper.get()));
}

TEST_F(CollectionTest, ForEachWalksDepthFirstAndEntersCyclesOnce) {
  auto root = MakeSLRef<TSLDictionary>();
  auto* list = new TSLArray(false);
  root->AddObject("List", list);
  root->AddObject("A", Int(1));
  list->Add(Int(2));
  // The list points back to the root, closing a cycle.
  list->Add(root.get());  // back to the root
  std::vector<std::string> visits;
  const auto record = [&](const TForEachInfo& info, bool&) {
    visits.push_back(std::string(info.name) + "@" + std::to_string(info.level) + ":" +
                     std::to_string(info.index) + (info.parent ? "" : " root"));
  };
  // With true the root itself is reported first at level 0 with no parent; its entries follow in
  // sorted order (A, then List), then the list's unnamed entries at level 2, where the entry
  // leading back to the root is reported but not entered again. A full walk returns true.
  EXPECT_TRUE(root->ForEach(true, record));
  EXPECT_EQ(visits, (std::vector<std::string>{"@0:0 root", "A@1:0", "List@1:1", "@2:0", "@2:1"}));

  visits.clear();
  // With false the root is not reported and its entries start at level 0; setting stop on "List"
  // ends the walk before the list is entered, and ForEach returns false.
  EXPECT_FALSE(root->ForEach(false, [&](const TForEachInfo& info, bool& stop) {
    record(info, stop);
    stop = info.name == "List";
  }));
  EXPECT_EQ(visits, (std::vector<std::string>{"A@0:0", "List@0:1"}));
  // Emptying the list breaks the cycle through the root.
  list->Clear();
}

// Host class whose instances are numbered and whose methods are "Get" and "Put".
class TFakeScriptClass : public TScriptClass {
 public:
  // Handles are numbered from 1 in creation order; destroyed handles and calls, as
  // "handle.method", are recorded for the checks.
  intptr_t CreateObject(TContextInterface&) override { return ++created; }
  void DestroyObject(intptr_t handle) override { destroyed.push_back(handle); }
  void ExecuteMethod(intptr_t handle, int methodIndex, TContextInterface&) override {
    calls.push_back(std::to_string(handle) + "." + std::to_string(methodIndex));
  }
  std::string GetMethodName(int methodIndex) override {
    // Only indexes 0 and 1 have names, and the instance's names come out as "Get Put ".
    return methodIndex == 0 ? "Get" : methodIndex == 1 ? "Put" : "";
  }
  intptr_t created = 0;
  std::vector<intptr_t> destroyed;
  std::vector<std::string> calls;
};

// Records the code handed to it instead of running it.
class TFakeContext : public TSLContextImplementation {
 public:
  explicit TFakeContext(bool autoRelease) : TSLContextImplementation(autoRelease) {}
  // Both overrides only record the class name of the code handed over, so nothing runs.
  void PushBlockTokenizer(TSLBlock& block) override { pushed.push_back(block.ClassName()); }
  void PushProcedureTokenizer(TSLProcedure& procedure) override { pushed.push_back(procedure.ClassName()); }
  std::vector<std::string> pushed;
};

TEST_F(CollectionTest, HostInstancesAreSharedAndOutlivedSafelyByTheirMethods) {
  TFakeScriptClass host;
  auto context = MakeSLRef<TFakeContext>();
  TSLRef<TSLObject> keptMethod;
  {
    auto instance = MakeSLRef<TSLClass>();
    instance->BindScriptClass(&host, context->GetContextInterface());
    EXPECT_EQ(Names(*instance), "Get Put ");
    // Copying a host instance gives back the same object instead of a new one.
    EXPECT_EQ(instance->CopyObject(), instance.get()) << "a copy is the instance itself";
    EXPECT_TRUE(instance->GetObjWithName("put")->IsExecutable());
    // Executing "Put" calls the host with handle 1 and method index 1, recorded as "1.1".
    instance->GetObjWithName("Put")->Execute(*context);
    EXPECT_EQ(host.calls, std::vector<std::string>{"1.1"});
    // The "Get" method object is held here past the end of this block, after the instance itself
    // is gone.
    keptMethod.reset(instance->GetObjWithName("Get"));
    manager_.DrainPool();
  }
  // The instance was handed back to the host with its handle 1 while its method object was still
  // held.
  EXPECT_EQ(host.destroyed, std::vector<intptr_t>{1});
  // A method whose instance was destroyed raises instead of calling the host.
  EXPECT_EQ(RaisedText([&] { keptMethod->Execute(*context); }), "object instance destroyed");
}

TEST_F(CollectionTest, ExecutingCodeHandsItToTheContext) {
  auto context = MakeSLRef<TFakeContext>();
  // A block and a procedure each hand themselves to the context to run; a plain array has no code
  // and raises.
  MakeSLRef<TSLBlock>()->Execute(*context);
  MakeSLRef<TSLProcedure>()->Execute(*context);
  EXPECT_EQ(context->pushed, (std::vector<std::string>{"TSLBlock", "TSLProcedure"}));
  EXPECT_EQ(RaisedText([&] { MakeSLRef<TSLArray>()->Execute(*context); }),
            "TSLArray.Execute: method not implemented");
}

}  // namespace
