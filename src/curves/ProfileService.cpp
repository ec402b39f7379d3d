/*
 * Keeps one device's profiles and their tree nodes. Startup hangs the profile list under a new
 * "Profiles" node and gives each existing profile node the edit view factory. ShutDown and the
 * destructor detach the list and release that node. Provider updates clear every profile's changed
 * mark.
 */
#include "curves/ProfileService.h"

#include "app/model/ModelItem.h"
#include "app/model/ModelManager.h"
#include "curves/ProfileManager.h"
#include "devices/Device.h"

TProfileService::TProfileService(TDevice& device, TSLDictionary* config, const TProfileManager* manager)
    : TDeviceService(device, config), manager_(manager), provider_(this) {
  // Runs after each provider update. It clears every profile's changed flag, so the flags only
  // mark what changed since that update.
  provider_.OnUpdate = [this](TServiceProvider&) {
    for (int i = 0; i < ProfileCount(); ++i) profiles_.At(i).ClearChanged();
  };
}

TProfileService::~TProfileService() {
  // Unhooked first, so an update cannot run the lambda on a service that is being destroyed.
  provider_.OnUpdate = nullptr;
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    profiles_.SetParentItem(nullptr);
    item_->Release();
  }
}

void TProfileService::Startup(bool&) {
  // While start_ is not ready, Startup returns without changing state. The device's start-up pass
  // then counts the service as having work and calls it again on its next pass.
  if (!start_.Ready(*this)) return;
  item_ = &AddServiceItem("Profiles", TModelData(this), kImageIndex);
  if (manager_ != nullptr) item_->SetViewFactory(manager_->ProfileViewFactory());
  {
    // The reparenting and every view assignment share one model update.
    TModelUpdate update(item_->Manager());
    profiles_.SetParentItem(item_);
    for (int i = 0; i < ProfileCount(); ++i) SetItemViews(profiles_.At(i));
  }
  SetState(ssStarted);
}

void TProfileService::ShutDown(bool&) {
  start_.Stop(*this);
  if (item_ != nullptr) {
    TModelUpdate update(item_->Manager());
    profiles_.SetParentItem(nullptr);
    item_->Release();
    item_ = nullptr;
  }
  SetState(ssStopped);
}

void TProfileService::Kill() { SetState(ssStopped); }

TProfile& TProfileService::AddProfile(const std::string& name) {
  std::unique_ptr<TModelUpdate> update;
  // A tree update is opened only once the service node exists. Before Startup, the profile is only
  // appended to the list and has no node for SetItemViews.
  if (item_ != nullptr) update = std::make_unique<TModelUpdate>(item_->Manager());
  TProfile& profile = profiles_.Append(std::make_unique<TProfile>(name));
  profile.SetService(this);
  SetItemViews(profile);
  // Naming it in the list marked it modified; a new profile has nothing
  // unsaved yet, and its node shows so.
  profile.SetModified(false);
  return profile;
}

void TProfileService::SetItemViews(TProfile& profile) const {
  if (profile.ModelItem() != nullptr && manager_ != nullptr)
    profile.ModelItem()->SetViewFactory(manager_->EditViewFactory());
}
