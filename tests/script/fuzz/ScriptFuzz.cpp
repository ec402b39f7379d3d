// Runs arbitrary text as a script with a budget of steps: whatever the text
// does must end in a script error or a normal end, never in a crash, a hang
// or a leak. Procedures that change files, load libraries or talk to the
// user are replaced by a harmless one first.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TStorageManager& storage = Storage();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    TSLRef<TSLObject> script(storage.DecodeStored("[B " + text + "\n]", 0, true));
    // The text itself may be cyclic ("@name" back to an enclosing composite).
    struct BreakAtEnd {
      TSLObject* root;
      ~BreakAtEnd() { SLBreakCycles(root); }
    } breakScript{script.get()};
    auto* block = dynamic_cast<TSLBlock*>(script.get());
    if (block == nullptr) return 0;
    TSLRef<TSLContextImplementation> context = storage.CreateContext(false);
    context->PushBlock(block);
    for (int step = 0; step < kStepBudget && !Oversized(*context); ++step) {
      if (context->GetState() == csWaiting) context->Resume(0);
      if (storage.Interpreter().StepInto(*context)) break;
    }
    // Scripts can build cycles; take them apart before they are dropped.
    for (int i = 0; i < context->OperandStack().Count(); ++i) SLBreakCycles(context->OperandStack().Peek(i));
    for (int i = 0; i < context->DictionaryStack().Count() - 2; ++i) SLBreakCycles(context->DictionaryStack().Peek(i));
    TSLDictionary& spaces = context->Namespaces();
    for (int i = 0; i < spaces.GetCount(); ++i) {
      const std::string& name = spaces.GetNameAtIndex(i);
      if (name != "System" && name != "Create") SLBreakCycles(spaces.GetObjAtIndex(i));
    }
  } catch (const std::exception&) {
    // A script error, a syntax error: the expected ends.
  }
  slruntime::RefObjManager().DrainPool();
  return 0;
}
