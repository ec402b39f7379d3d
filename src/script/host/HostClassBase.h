#pragma once
// The common frame of the built-in host classes: an instance is a C++
// object owned through its handle, and its methods are a table of member
// functions named in index order. Also the operand checks and look-ups that
// several of them share.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/install/HostEnvironment.h"
#include "runtime/Exception.h"
#include "script/SLContext.h"
#include "script/ScriptClass.h"

template <class Instance>
class THostClassOf : public TScriptClass {
 public:
  using Method = void (Instance::*)(TContextInterface&);
  struct TMethodEntry {
    const char* name;
    Method method;
  };

  explicit THostClassOf(THostEnvironment environment) : environment_(std::move(environment)) {}

  intptr_t CreateObject(TContextInterface& context) override {
    return reinterpret_cast<intptr_t>(Make(context).release());
  }
  void DestroyObject(intptr_t handle) override { delete reinterpret_cast<Instance*>(handle); }
  void ExecuteMethod(intptr_t handle, int methodIndex, TContextInterface& context) override {
    const std::vector<TMethodEntry>& methods = Instance::Methods();
    if (handle == 0 || methodIndex < 0 || methodIndex >= static_cast<int>(methods.size()))
      throw Exception(std::string(Instance::kScriptName) + ": method index " + std::to_string(methodIndex) +
                      " not found");
    (reinterpret_cast<Instance*>(handle)->*methods[static_cast<size_t>(methodIndex)].method)(context);
  }
  std::string GetMethodName(int methodIndex) override {
    const std::vector<TMethodEntry>& methods = Instance::Methods();
    if (methodIndex < 0 || methodIndex >= static_cast<int>(methods.size())) return {};
    return methods[static_cast<size_t>(methodIndex)].name;
  }

 protected:
  virtual std::unique_ptr<Instance> Make(TContextInterface& context) {
    return std::make_unique<Instance>(environment_, context);
  }
  const THostEnvironment environment_;
};

namespace hostclass {

// An integer operand within [low, high]; otherwise "<who>: <what> <n> out of range".
int64_t PopRanged(TContextInterface& context, const std::string& who, const char* what, int64_t low, int64_t high);
// A drive address: 0 to 0xFFFFFFFF.
uint32_t PopAddress(TContextInterface& context, const std::string& who);

}  // namespace hostclass
