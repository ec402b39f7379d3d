#pragma once
// A host script class: a native class that scripts instantiate by name and
// whose methods they call by index. The storage manager announces each one;
// a TSLClass holds one instance of it.
#include <cstdint>
#include <string>

class TContextInterface;

class TScriptClass {
 public:
  virtual ~TScriptClass() = default;

  // May pop creation operands through the context; answers the instance.
  virtual intptr_t CreateObject(TContextInterface& context) = 0;
  virtual void DestroyObject(intptr_t handle) = 0;
  // Pops operands and pushes results through the context.
  virtual void ExecuteMethod(intptr_t handle, int methodIndex, TContextInterface& context) = 0;
  // An empty name ends the list of methods.
  virtual std::string GetMethodName(int methodIndex) = 0;
};
