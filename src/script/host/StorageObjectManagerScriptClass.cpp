/*
 * Exposes the storage manager's storage objects to scripts. Each opened object is kept in a handle
 * list, and scripts refer to it by an integer handle. Every method pops its arguments from the
 * script stack, last pushed first, and pushes any result. Methods that act on an open object pop
 * its handle through Pop. Methods() maps each script-visible name to its member function. Errors
 * name the script class and the method.
 */
#include "script/host/StorageObjectManagerScriptClass.h"

#include "runtime/Exception.h"
#include "script/StorageManager.h"
#include "script/host/HostOperands.h"

namespace {

// For example, Who("Read") yields "TStorageObjectManagerScriptClass.Read".
std::string Who(const char* method) {
  return std::string(TStorageObjectManagerInstance::kScriptName) + "." + method;
}

}  // namespace

TStorageObjectManagerInstance::TStorageObjectManagerInstance(const THostEnvironment& environment, TContextInterface&)
    : storage_(environment.storage) {}

TStorageManager& TStorageObjectManagerInstance::Storage(const char* method) const {
  // The pointer comes from the host environment; a null one raises only when a method first needs
  // it.
  if (storage_ == nullptr) throw Exception(Who(method) + ": no storage manager");
  return *storage_;
}

TSLStorageObject& TStorageObjectManagerInstance::Pop(TContextInterface& c, const char* method) {
  // Pops a handle and looks it up in objects_; lookup errors carry the calling method's name.
  return *objects_.Pop(c, Who(method));
}

// The storage manager itself rather than "loadstoobj" and "objtoint" by
// name: the same object and messages, and the instance holds its objects
// directly, so it can be handed between scripts.
void TStorageObjectManagerInstance::GetObject(TContextInterface& c) {
  // Access is popped before the name, so a script pushes the name first and the access text
  // second.
  const std::string accessText = c.PopString();
  const std::string name = c.PopString();
  const TStorageAccess access = ParseStorageAccess(accessText);
  // The returned object is added to the handle list, and its new handle is pushed back to the
  // script.
  c.PushInteger(objects_.Add(Storage("GetObject").GetObject(name, access, hostclass::CallerWantsDebugInfo(c))));
}

void TStorageObjectManagerInstance::CreateObject(TContextInterface& c) {
  const std::string name = c.PopString();
  c.PushInteger(objects_.Add(Storage("CreateObject").CreateObject(name)));
}

void TStorageObjectManagerInstance::ObjectExists(TContextInterface& c) {
  const std::string name = c.PopString();
  c.PushBoolean(Storage("ObjectExists").ObjectExists(name));
}

void TStorageObjectManagerInstance::SetData(TContextInterface& c) {
  // The data is popped before the handle, so the script pushes the handle first and the data last.
  TSLRef<TSLObject> data = hostclass::PopAnyObject(c);
  Pop(c, "SetData").SetData(data.get());
}

void TStorageObjectManagerInstance::GetData(TContextInterface& c) { c.PushObject(Pop(c, "GetData").GetData()); }

void TStorageObjectManagerInstance::SetFormat(TContextInterface& c) {
  // The format text is parsed before the handle is popped, so a bad format raises without touching
  // the handle.
  const TStorageFormat format = ParseStorageFormat(c.PopString());
  Pop(c, "SetFormat").SetFormat(format);
}

void TStorageObjectManagerInstance::GetFormat(TContextInterface& c) {
  c.PushString(StorageFormatName(Pop(c, "GetFormat").GetFormat()));
}

void TStorageObjectManagerInstance::GetName(TContextInterface& c) { c.PushString(Pop(c, "GetName").GetName()); }
void TStorageObjectManagerInstance::Read(TContextInterface& c) { Pop(c, "Read").Read(); }
void TStorageObjectManagerInstance::Write(TContextInterface& c) { Pop(c, "Write").Write(); }

const std::vector<TStorageObjectManagerInstance::TMethodEntry>& TStorageObjectManagerInstance::Methods() {
  using M = TStorageObjectManagerInstance;
  // Built once, on the first call, and shared by every instance.
  static const std::vector<TMethodEntry> methods = {
      {"GetObject", &M::GetObject}, {"CreateObject", &M::CreateObject}, {"ObjectExists", &M::ObjectExists},
      {"SetData", &M::SetData},     {"GetData", &M::GetData},           {"SetFormat", &M::SetFormat},
      {"GetFormat", &M::GetFormat}, {"GetName", &M::GetName},           {"Read", &M::Read},
      {"Write", &M::Write},
  };
  return methods;
}
