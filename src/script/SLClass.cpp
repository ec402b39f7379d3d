/*
 * Ties a dictionary to one host script-class instance. BindScriptClass creates the instance, then
 * creates one method object per name and adds each to the dictionary; executing a method forwards
 * its index to the owner, which calls the host class. Owner and methods hold unretained pointers
 * to each other: a dying method removes itself from the owner's list, and the dying owner clears
 * every method's owner pointer, so neither side calls into a freed partner. Copying answers the
 * instance itself.
 */
#include "script/SLClass.h"

#include <algorithm>
#include <exception>
#include <string>

#include "runtime/Exception.h"
#include "runtime/MxRuntime.h"
#include "script/SLContext.h"
#include "script/ScriptClass.h"

// TSLScrObjMethod

TSLScrObjMethod::~TSLScrObjMethod() {
  if (owner_) {
    auto& methods = owner_->methods_;
    methods.erase(std::remove(methods.begin(), methods.end(), this), methods.end());
  }
}

void TSLScrObjMethod::Execute(TSLContext& context) {
  if (!owner_) throw Exception("object instance destroyed");
  owner_->ExecuteMethod(methodIndex_, context.GetContextInterface());
}

// TSLClass

void TSLClass::BindScriptClass(TScriptClass* scriptClass, TContextInterface& context) {
  // A second bind would replace the handle and orphan the first instance.
  if (bound_) throw Exception(std::string(ClassName()) + ".BindScriptClass: instance already bound");
  scriptClass_ = scriptClass;
  handle_ = scriptClass->CreateObject(context);
  bound_ = true;
  for (int index = 0;; ++index) {
    const std::string name = scriptClass->GetMethodName(index);
    // The host class ends its method list with an empty name.
    if (name.empty()) break;
    auto* method = new TSLScrObjMethod(false, this, index);
    methods_.push_back(method);
    try {
      AddObject(name, method);
    } catch (...) {
      // On failure the method is freed and the error rethrown, so the dictionary never holds it.
      method->Free();
      throw;
    }
  }
}

void TSLClass::ExecuteMethod(int methodIndex, TContextInterface& context) {
  if (!bound_) throw Exception("object instance destroyed");
  scriptClass_->ExecuteMethod(handle_, methodIndex, context);
}

TSLClass::~TSLClass() {
  // Methods kept elsewhere stay behind without their instance.
  for (TSLScrObjMethod* method : methods_) method->owner_ = nullptr;
  methods_.clear();
  // An unbound instance has no host object to destroy.
  if (!bound_) return;
  try {
    scriptClass_->DestroyObject(handle_);
  } catch (const std::exception& e) {
    mxruntime::ReportError(std::string(ClassName()) + ": destroying the instance failed: " + e.what());
  }
}

TSLObject* TSLClass::CopyWith(TSLCopier& copier) {
  copier.Remember(this, this, false);
  return this;
}

bool TSLClass::IsKindOfReceiver(const TSLObject* other) const {
  return dynamic_cast<const TSLClass*>(other) != nullptr;
}
