/*
 * Implements the host-class factory procedure and the LoadClass builtin. Execute builds a fresh
 * instance bound to the factory's class and leaves it on the operand stack. LoadClass pops a
 * library name and finds the file through the storage manager. It then opens the library and walks
 * its GetClassName export by index, announcing each class not yet announced as a library class
 * that shares the opened library. Any standard exception on the way reaches the script as an
 * ESLScriptError.
 */
#include "script/SLScriptClassFactory.h"

#include <exception>

#include "platform/AsciiText.h"
#include "platform/DynamicLibrary.h"
#include "runtime/Exception.h"
#include "script/DLLScriptClass.h"
#include "script/SLBuiltins.h"
#include "script/SLClass.h"
#include "script/ScriptErrors.h"
#include "script/StorageManager.h"

void TSLScriptClassFactory::Execute(TSLContext& context) {
  // The holder takes the fresh object from 0 to 1 reference and keeps it alive while it is bound
  // and pushed; that reference goes when Execute returns.
  TSLRef<TSLClass> instance(new TSLClass(false));
  instance->BindScriptClass(scriptClass_, context.GetContextInterface());
  context.OperandStack().Push(instance.get());
}

namespace {

using GetClassNameFn = int (*)(int, char*, int);

// The library's path: as found, or for a Windows-style name (".dll" or no
// extension) the same stem with ".so".
std::optional<std::string> FindLibrary(TStorageManager& storage, const std::string& name) {
  if (auto found = storage.FindFile(name)) return found;
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  // A dot counts as an extension only after the last separator: "dir.v2/Foo" has none and becomes
  // "dir.v2/Foo.so", "Foo.dll" becomes "Foo.so", and "Foo.txt" finds nothing.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (hasExtension && !platform::AsciiEquals(std::string_view(name).substr(dot), ".dll")) return std::nullopt;
  return storage.FindFile((hasExtension ? name.substr(0, dot) : name) + ".so");
}

void LoadClass(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  const std::string name = slops::Str(c, s, 0);
  slops::Drop(c, 1);
  try {
    if (c.Storage() == nullptr) slops::Fail(s, "no storage manager");
    TStorageManager& storage = *c.Storage();
    const std::optional<std::string> path = FindLibrary(storage, name);
    if (!path) throw Exception("LoadScriptClass: DLL with name '" + name + "' not found");
    std::string error;
    std::shared_ptr<platform::DynamicLibrary> library = platform::DynamicLibrary::Open(*path, error);
    if (!library) {
      storage.Warn("LoadScriptClass: " + error);
      throw Exception("LoadScriptClass: Unable to load DLL with name '" + name + "'");
    }
    auto getClassName = reinterpret_cast<GetClassNameFn>(library->Symbol("GetClassName"));
    if (getClassName == nullptr)
      throw Exception("LoadScriptClass: Unable to find function 'GetClassName' in DLL with name '" + name + "'");
    // Indices run from 0 until the export writes an empty name; a name already announced is
    // skipped, so loading a library twice adds nothing.
    for (int index = 0;; ++index) {
      const std::string className =
          SLReadLibraryName([&](char* buf, int cap) { return getClassName(index, buf, cap); });
      if (className.empty()) break;
      if (storage.IsScriptClassAnnounced(className)) continue;
      storage.AnnounceScriptClass(className, std::make_unique<TDLLScriptClass>(library, index), 0);
    }
  } catch (const ESLScriptError&) {
    throw;
  } catch (const std::exception& e) {
    // Scripts catch a failed load like any script error.
    throw ESLScriptError(e.what());
  }
}

}  // namespace

TSLInternalProcedure* SLMakeLoadClassProcedure() { return new TSLBuiltinProcedure(false, "LoadClass", LoadClass); }
