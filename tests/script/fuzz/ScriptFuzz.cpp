// Runs arbitrary text as a script with a budget of steps: whatever the text
// does must end in a script error or a normal end, never in a crash, a hang
// or a leak, whether it runs token by token or as a plain run. Procedures
// that change files, load libraries or talk to the user are replaced by a
// harmless one first.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "script/SLArray.h"
#include "script/SLContextImpl.h"
#include "script/SLDialogs.h"
#include "script/SLDictionary.h"
#include "script/SLInterpreter.h"
#include "script/Scalars.h"
#include "script/StorageManager.h"

namespace {

constexpr int kStepBudget = 20000;
// A slice is far longer than a step: a few are enough for what ended within
// the step budget.
constexpr int kSliceBudget = 20;
constexpr size_t kMaxStringBytes = 1 << 20;

TStorageManager& Storage() {
  static TStorageManager* storage = [] {
    auto* made = new TStorageManager("/nonexistent-fuzz-dir/");
    sldialogs::SetMessageDialog([](std::string_view, char, std::string_view) { return 'O'; });
    TSLDictionary& system = made->SystemDictionary();
    for (const char* name : {"chdir", "setcurrentdir", "createdir", "removedir", "forcedirectories", "deletefile",
                             "renamefile", "saveobj", "loadclass", "import", "loadobj", "loadstoobj",
                             "getdircontents", "filesearch"}) {
      system.RemoveObjWithName(name);
      system.AddObject(name, system.GetObjWithName("pop"));
    }
    return made;
  }();
  return *storage;
}

// Strings that double on every pass would outgrow memory long before the
// budget ends.
bool Oversized(TSLContextImplementation& context) {
  auto& operands = context.OperandStack();
  if (operands.Count() == 0) return false;
  auto* text = dynamic_cast<TSLString*>(operands.Peek(0));
  return text != nullptr && text->GetText().size() > kMaxStringBytes;
}

// Scripts can build cycles; takes them apart before they are dropped.
void BreakCycles(TSLContextImplementation& context) {
  for (int i = 0; i < context.OperandStack().Count(); ++i) SLBreakCycles(context.OperandStack().Peek(i));
  for (int i = 0; i < context.DictionaryStack().Count() - 2; ++i) SLBreakCycles(context.DictionaryStack().Peek(i));
  TSLDictionary& spaces = context.Namespaces();
  for (int i = 0; i < spaces.GetCount(); ++i) {
    const std::string& name = spaces.GetNameAtIndex(i);
    if (name != "System" && name != "Create") SLBreakCycles(spaces.GetObjAtIndex(i));
  }
}

// Runs the text token by token (stepwise) or as a plain run does, in time
// slices, which take their own shortcuts; true when it ended (normally or
// in an error) within the budget.
bool RunText(const std::string& text, bool stepwise) {
  TStorageManager& storage = Storage();
  TSLRef<TSLObject> script(storage.DecodeStored("[B " + text + "\n]", 0, true));
  // The text itself may be cyclic ("@name" back to an enclosing composite).
  struct BreakAtEnd {
    TSLObject* root;
    ~BreakAtEnd() { SLBreakCycles(root); }
  } breakScript{script.get()};
  auto* block = dynamic_cast<TSLBlock*>(script.get());
  if (block == nullptr) return true;
  TSLRef<TSLContextImplementation> context = storage.CreateContext(false);
  context->PushBlock(block);
  bool ended = false;
  try {
    const int budget = stepwise ? kStepBudget : kSliceBudget;
    for (int step = 0; step < budget && !ended && (!stepwise || !Oversized(*context)); ++step) {
      if (context->GetState() == csWaiting) context->Resume(0);
      ended = stepwise ? storage.Interpreter().StepInto(*context) : storage.Interpreter().Run(*context);
    }
  } catch (const std::exception&) {
    ended = true;
  }
  BreakCycles(*context);
  return ended;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    // Only a script that ended token by token runs again as a plain run:
    // its work is known to be bounded.
    if (RunText(text, true)) RunText(text, false);
  } catch (const std::exception&) {
    // A syntax error: the expected end.
  }
  slruntime::RefObjManager().DrainPool();
  return 0;
}
