/*
 * The edit model of one profile. The constructor refuses a profile that is in no service and
 * connects a client to that service's provider. The destructor disconnects it.
 */
#include "curves/ProfileEditModel.h"

#include "curves/Profile.h"
#include "curves/ProfileService.h"
#include "runtime/Exception.h"

const std::vector<std::string>& TProfileEditModel::Pages() {
  // Built on the first call and shared by every model.
  static const std::vector<std::string> pages{"Settings", "Setpoint List", "Diagrams"};
  return pages;
}

TProfileEditModel::TProfileEditModel(TProfile& profile) : profile_(profile) {
  if (profile.Service() == nullptr)
    throw Exception("TProfileEditModel.Create: the profile '" + profile.Name() + "' is in no profile service");
  client_.Connect(profile.Service()->Provider());
}

TProfileEditModel::~TProfileEditModel() { client_.Disconnect(); }
