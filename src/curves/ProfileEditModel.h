#pragma once
// What the profile edit window of one profile holds, without its window:
// the profile, its pages ("Settings", "Setpoint List", "Diagrams") and a
// client of the profile's service, connected while the window shows it,
// through which the pages will reach the profile. The pages show nothing
// yet.
//
// GUI thread (the main scheduler's) only.
#include <string>
#include <vector>

#include "devices/ServiceProvider.h"

class TProfile;

class TProfileEditModel {
 public:
  static const std::vector<std::string>& Pages();

  // A profile outside a service's list raises "TProfileEditModel.Create:
  // the profile '<name>' is in no profile service".
  explicit TProfileEditModel(TProfile& profile);
  ~TProfileEditModel();
  TProfileEditModel(const TProfileEditModel&) = delete;
  TProfileEditModel& operator=(const TProfileEditModel&) = delete;

  TProfile& Profile() const { return profile_; }
  const TServiceClient& Client() const { return client_; }

 private:
  TProfile& profile_;
  TServiceClient client_;
};
