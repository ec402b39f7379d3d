#pragma once
// A device's object sector: the container of its data objects, the provider
// its views are clients of, and the data interface that saves and loads the
// objects with the drive configuration.
#include <cstdint>
#include <memory>

#include "curves/ObjContainer.h"
#include "devices/ServiceProvider.h"
#include "devices/modules/DataInterface.h"

class TDataService;
class TEloDataTypeList;
class TObjectSector;

// A part of a data service's data.
class TSector {
 public:
  explicit TSector(TDataService& service) : service_(service) {}
  virtual ~TSector() = default;
  TSector(const TSector&) = delete;
  TSector& operator=(const TSector&) = delete;
  TDataService& Service() const { return service_; }

 private:
  TDataService& service_;
};

class TObjectDataInterface : public TDataInterface {
 public:
  static constexpr const char* kTypeNames[] = {"Curve", "MTInputs", "MTStates"};

  explicit TObjectDataInterface(TObjectSector& sector);
  const char* ClassName() const override { return "TObjectDataInterface"; }

  int TypeCount() override { return 3; }
  std::string TypeName(int index) override;
  int ItemCount() override;
  void Execute(TExecuteControl& control) override;
  void FillItem(int index, TDataItem& item) override;

 private:
  TObjectSector& sector_;
};

class TObjectSector : public TSector {
 public:
  static constexpr int32_t kImageIndex = 17;

  TObjectSector(TDataService& service, const TEloDataTypeList& types);
  ~TObjectSector() override;

  TObjContainer& Container() { return container_; }
  TServiceProvider& Provider() { return provider_; }
  TObjectDataInterface& DataInterface() { return dataInterface_; }

 private:
  TObjContainer container_;
  TServiceProvider provider_;
  TObjectDataInterface dataInterface_;
};
