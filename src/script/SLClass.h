#pragma once
// A script's handle on one instance of a host script class: a dictionary
// whose entries are the instance's methods, so "talk.ReadMemory" finds and
// runs a method. Copies are the instance itself. The instance is destroyed
// with the last reference; methods kept elsewhere do not keep it alive and
// fail once it is gone.
#include <cstdint>
#include <vector>

#include "script/SLDictionary.h"
#include "script/SLInternalProcedure.h"

class TContextInterface;
class TScriptClass;
class TSLClass;

// One method of one instance, bound by index.
class TSLScrObjMethod : public TSLInternalProcedure {
 public:
  TSLScrObjMethod(bool autoRelease, TSLClass* owner, int methodIndex)
      : TSLInternalProcedure(autoRelease), owner_(owner), methodIndex_(methodIndex) {}
  const char* ClassName() const override { return "TSLScrObjMethod"; }

  // Fails with "object instance destroyed" once the instance is gone.
  void Execute(TSLContext& context) override;

  TSLClass* GetOwner() const { return owner_; }
  int GetMethodIndex() const { return methodIndex_; }

 protected:
  ~TSLScrObjMethod() override;

 private:
  friend class TSLClass;
  TSLClass* owner_;  // not retained; cleared by the owner's destructor
  int methodIndex_;
};

class TSLClass : public TSLDictionary {
 public:
  explicit TSLClass(bool autoRelease) : TSLDictionary(autoRelease) {}
  const char* ClassName() const override { return "TSLClass"; }

  // Creates the instance for the context, then adds one method object per
  // name the class gives for the indexes 0, 1, 2 ... up to the first empty
  // one. The class must outlive the instance (the storage manager owns it).
  void BindScriptClass(TScriptClass* scriptClass, TContextInterface& context);
  void ExecuteMethod(int methodIndex, TContextInterface& context);

  TScriptClass* GetScriptClass() const { return scriptClass_; }
  intptr_t GetInstanceHandle() const { return handle_; }

  // The instance itself.
  TSLObject* CopyWith(TSLCopier& copier) override;

 protected:
  // Destroys the instance; a failure there is reported, not thrown.
  ~TSLClass() override;
  bool IsKindOfReceiver(const TSLObject* other) const override;

 private:
  friend class TSLScrObjMethod;
  TScriptClass* scriptClass_ = nullptr;
  intptr_t handle_ = 0;
  bool bound_ = false;
  std::vector<TSLScrObjMethod*> methods_;  // not retained; each removes itself when it dies
};
