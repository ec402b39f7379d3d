#pragma once
// The profile service ("ProfileService"): one device's profiles, listed
// under the service's node of the module tree ("Profiles"), whose view is
// the profile manager window. It starts once the device's module and drive
// services run, as the other services of data objects do. Profiles are not
// part of the drive configuration and not transferred: the list lives as
// long as the service, across logouts.
#include <cstdint>
#include <string>

#include "curves/DataObjectList.h"
#include "curves/DataServiceStart.h"
#include "curves/Profile.h"
#include "devices/DeviceService.h"
#include "devices/ServiceProvider.h"

class TModelItem;
class TProfileManager;

class TProfileService : public TDeviceService {
 public:
  static constexpr const char* kServiceName = "ProfileService";
  static constexpr int32_t kImageIndex = 73;

  // manager gives the views of the service's and the profiles' nodes; none
  // (no windows) opens nothing.
  TProfileService(TDevice& device, TSLDictionary* config, const TProfileManager* manager);
  ~TProfileService() override;
  const char* ClassName() const override { return "TProfileService"; }

  void Startup(bool& wait) override;
  void ShutDown(bool& wait) override;
  void Kill() override;

  int ProfileCount() const { return profiles_.Count(); }
  // Raises "TProfileService.GetObjectAtIndex: index out of bounds.".
  TProfile& Profile(int index) const { return profiles_.At(index); }
  // A new profile at the end of the list, under the name made unique in
  // the list; its node goes under the service's. Call it with the
  // provider locked, so the windows hear of it.
  TProfile& AddProfile(const std::string& name);

  TServiceProvider& Provider() { return provider_; }
  TModelItem* Item() const { return item_; }

 private:
  void SetItemViews(TProfile& profile) const;

  const TProfileManager* manager_;
  TDataServiceStart start_;
  TModelItem* item_ = nullptr;
  TServiceProvider provider_;
  TDataObjectList<TProfile> profiles_{"TProfileService"};
};
