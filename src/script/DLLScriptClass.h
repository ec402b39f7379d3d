#pragma once
// Host script classes from libraries (loadclass): each class forwards to the
// library's entry points with its class index, passing the calling context
// as the C interface of SLContextApi.h. The library stays loaded while one
// of its classes lives.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "script/SLContextApi.h"
#include "script/ScriptClass.h"

namespace platform {
class DynamicLibrary;
}

class TDLLScriptClass : public TScriptClass {
 public:
  // Fails with "TDLLScriptClass.Create: function with name '%s' in DLL '%s'
  // not found" when an entry point is missing.
  TDLLScriptClass(std::shared_ptr<platform::DynamicLibrary> library, int classIndex);
  const char* ClassName() const { return "TDLLScriptClass"; }

  intptr_t CreateObject(TContextInterface& context) override;
  void DestroyObject(intptr_t handle) override;
  void ExecuteMethod(intptr_t handle, int methodIndex, TContextInterface& context) override;
  std::string GetMethodName(int methodIndex) override;

  using CreateObjectFn = intptr_t (*)(int, const SLContextApi*);
  using DestroyObjectFn = void (*)(int, intptr_t);
  using ExecuteMethodFn = int (*)(int, intptr_t, int, const SLContextApi*);
  using NameFn = int (*)(int, int, char*, int);

 private:
  std::shared_ptr<platform::DynamicLibrary> library_;
  int classIndex_;
  CreateObjectFn createObject_;
  DestroyObjectFn destroyObject_;
  ExecuteMethodFn executeMethod_;
  NameFn getMethodName_;
};

// Reads a name through an entry point of the form f(..., buf, cap) that
// answers the full length.
std::string SLReadLibraryName(const std::function<int(char*, int)>& read);
