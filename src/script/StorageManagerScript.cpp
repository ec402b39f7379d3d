// The storage manager's script side: the shared interpreter, the system and
// class dictionaries, and the contexts made from them.
#include "runtime/Exception.h"
#include "script/BuiltinRegistry.h"
#include "script/SLContextImpl.h"
#include "script/SLDictionary.h"
#include "script/SLInterpreter.h"
#include "script/SLScriptClassFactory.h"
#include "script/ScriptClass.h"
#include "script/ScriptDebuggerInterface.h"
#include "script/ScriptTaskInterface.h"
#include "script/StorageManager.h"

TSLInterpreter& TStorageManager::Interpreter() {
  // Made on first call, then kept and shared by every caller.
  if (!interpreter_) interpreter_.reset(new TSLInterpreter(false));
  return *interpreter_;
}

TSLDictionary& TStorageManager::SystemDictionary() {
  if (!system_) {
    // The dictionary is filled before it is stored in system_. If registration throws, system_
    // stays empty and the next call tries again.
    TSLRef<TSLDictionary> system(new TSLDictionary(false));
    SLRegisterBuiltins(*system);
    system->AddObject("loadclass", SLMakeLoadClassProcedure());
    system_ = system;
  }
  return *system_;
}

TSLDictionary& TStorageManager::ClassDictionary() {
  if (!classes_) classes_.reset(new TSLDictionary(false));
  return *classes_;
}

void TStorageManager::RegisterProcedure(std::string_view name, TSLObject* procedure) {
  // The reference holds the procedure for the length of the call, so it is released if AddObject
  // throws on a duplicate name.
  TSLRef<TSLObject> hold(procedure);
  SystemDictionary().AddObject(name, procedure);
}

void TStorageManager::AnnounceScriptClass(std::string_view name, std::unique_ptr<TScriptClass> scriptClass, int flags) {
  // Checked before the factory is made, so a duplicate leaves both the dictionary and
  // scriptClasses_ unchanged.
  if (ClassDictionary().NameExists(name))
    throw Exception(std::string(ClassName()) + ".AnnounceScriptClass: class with name '" + std::string(name) +
                    "' already announced");
  // The factory keeps a raw pointer to the class. The class is moved into scriptClasses_ only
  // after AddObject succeeds; if AddObject throws, the parameter still owns it and frees it.
  TSLRef<TSLScriptClassFactory> factory(new TSLScriptClassFactory(false, scriptClass.get(), flags, std::string(name)));
  ClassDictionary().AddObject(name, factory.get());
  scriptClasses_.push_back(std::move(scriptClass));
}

bool TStorageManager::IsScriptClassAnnounced(std::string_view name) { return ClassDictionary().NameExists(name); }

TScriptTaskInterface* TStorageManager::CreateScriptTask() {
  // Throws instead of returning nullptr when start-up has installed no factory.
  if (taskFactory_ == nullptr) throw Exception("TStorageManager.CreateScriptTask: no script task factory");
  return taskFactory_->CreateScriptTask();
}

TSLRef<TSLContextImplementation> TStorageManager::CreateContext(bool withDebugInfo) {
  TSLRef<TSLContextImplementation> context(new TSLContextImplementation(false));
  context->SetStorage(this);
  context->SetDebugFlag(withDebugInfo);
  // Pushed bottom to top, so "Global" ends up as the current dictionary for new definitions. Each
  // context gets its own Global, while System and Create are shared.
  context->PushNamedDictionary("System", &SystemDictionary());
  context->PushNamedDictionary("Create", &ClassDictionary());
  context->PushNamedDictionary("Global", new TSLDictionary(false));
  return context;
}

void TStorageManager::ImportIntoContext(std::string_view name, TSLContextImplementation& context) {
  // The name "lib/util" reads storage "lib/util.stx" and defines it as "util".
  const std::string storageName = std::string(name) + ".stx";
  if (!ObjectExists(storageName))
    throw Exception(std::string(ClassName()) + ".ImportIntoContext: No storage object with name: " + storageName +
                    " found");
  TSLRef<TSLStorageObject> object = GetObject(storageName, kStorageRead, context.GetDebugFlag());
  // Both "/" and "\\" count as separators.
  const size_t slash = name.find_last_of("/\\");
  const std::string_view part = slash == std::string_view::npos ? name : name.substr(slash + 1);
  TSLDictionary& target = context.CurrentDictionary();
  TSLRef<TSLObject> data(object->GetData());
  // An existing definition under that name is removed first, so importing again replaces the
  // earlier object.
  if (target.NameExists(part)) target.RemoveObjWithName(part);
  target.SetObjWithName(part, data.get());
  AnnounceDebugSource(context, data.get());
}

void TStorageManager::AnnounceDebugSource(TSLContextImplementation& context, TSLObject* data) {
  if (!context.GetDebugFlag() || data == nullptr || data->GetDbgInfo() == nullptr) return;
  // Returns quietly when there is no owning task, no debugger, or a debugger attached to another
  // context.
  auto* task = static_cast<TScriptTaskInterface*>(context.GetOwnerTask());
  TScriptDebuggerInterface* debugger = task ? task->GetDebugger() : nullptr;
  if (debugger == nullptr || debugger->GetContext() != &context) return;
  // The data names its source: the ID its reader registered the storage under.
  const uint16_t id = data->GetDbgInfo()->GetStorageID();
  // Range-checked first so that common cases cost no exception. An ID deleted in the meantime is
  // still caught below.
  if (id == 0 || id == TStorageIDManager::kNotFound || id > ids_.Count()) return;
  try {
    debugger->AddSource(ids_.GetIDInfo(id), id, data);
  } catch (const std::exception&) {
    // A deleted ID names no source any more: nothing to show.
  }
}
