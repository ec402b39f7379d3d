// Built-in procedures that load and save objects through the storage manager.
#include "script/SLBuiltins.h"
#include "script/StorageManager.h"

using namespace slops;

namespace {

// Each storage procedure goes through this guard, so a context without a storage manager fails
// with the procedure's name.
TStorageManager& Storage(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  if (c.Storage() == nullptr) Fail(s, "no storage manager");
  return *c.Storage();
}

void LoadObj(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The name on top is opened with read access, and the context's debug flag is passed to
  // GetObject.
  TSLRef<TSLStorageObject> object = Storage(c, s).GetObject(Str(c, s, 0), kStorageRead, c.GetDebugFlag());
  Replace(c, 1, object->GetData());
  // The debugger is told of the source only once the data is on the stack.
  Storage(c, s).AnnounceDebugSource(c, object->GetData());
}

void LoadStoObj(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  // The access string is on top with the name below it; both are replaced by the storage object
  // itself, not its data.
  const TStorageAccess access = ParseStorageAccess(Str(c, s, 0));
  TSLRef<TSLStorageObject> object = Storage(c, s).GetObject(Str(c, s, 1), access, c.GetDebugFlag());
  Replace(c, 2, object.get());
}

void SaveObj(TSLContextImplementation& c, const TSLBuiltinProcedure& s) {
  TSLObject* data = Any(c, s, 0);
  // Data is on top and the name below; the object is created, filled and written before both
  // operands are dropped, and nothing is pushed.
  TSLRef<TSLStorageObject> object = Storage(c, s).CreateObject(Str(c, s, 1));
  object->SetData(data);
  object->Write();
  Drop(c, 2);
}

}  // namespace

void slbuiltins::RegisterStorage(TSLDictionary& system) {
  Define(system, "loadobj", LoadObj);
  Define(system, "loadstoobj", LoadStoObj);
  Define(system, "saveobj", SaveObj);
}
