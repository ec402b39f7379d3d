#pragma once
// A profile: a named setpoint table of a second kind, beside the curves,
// kept in a device's profile service. Profiles are made and listed; what
// their parameters and setpoints mean is not settled yet, so a new one
// holds an empty parameter dictionary and an empty setpoint array, and no
// configuration or transfer carries them.
#include <string>

#include "curves/DataObject.h"
#include "script/SLRef.h"

class TProfileService;
class TSLArray;
class TSLDictionary;

class TProfile final : public TEloDataObject {
 public:
  static constexpr const char* kTypeName = "Profile";
  static constexpr int kVersion = 1;

  explicit TProfile(std::string name);
  ~TProfile() override;

  const char* GetTypeName() const override { return kTypeName; }
  // "Type", "Version", "Name".
  void SaveInfo(TSLDictionary& info) const override;
  // Copies of the parameters ("Parameters") and setpoints ("Data").
  void SaveData(TSLDictionary& data) const override;

  const TSLDictionary& Parameters() const { return *parameters_; }
  const TSLArray& Setpoints() const { return *setpoints_; }

  // The service whose list holds the profile; none outside a list.
  TProfileService* Service() const { return service_; }
  void SetService(TProfileService* service) { service_ = service; }

 private:
  TSLRef<TSLDictionary> parameters_;
  TSLRef<TSLArray> setpoints_;
  TProfileService* service_ = nullptr;
};
