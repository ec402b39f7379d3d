#pragma once
// What every device's profiles share: the views the module tree window
// opens for them, the profile manager window on a profile service's node
// and the edit window on a profile's. Created by start-up.
#include <memory>

class TApplicationViewFactory;
class TProfileEditViewFactory;
class TProfileViewFactory;

class TProfileManager {
 public:
  TProfileManager();
  ~TProfileManager();
  TProfileManager(const TProfileManager&) = delete;
  TProfileManager& operator=(const TProfileManager&) = delete;

  // Each is none while the window layer has no forms for it: a node
  // without a view opens nothing.
  TApplicationViewFactory* ProfileViewFactory() const;
  TApplicationViewFactory* EditViewFactory() const;

 private:
  std::unique_ptr<TProfileViewFactory> profileViews_;
  std::unique_ptr<TProfileEditViewFactory> editViews_;
};
