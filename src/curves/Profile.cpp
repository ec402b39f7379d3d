/*
 * A data object holding an empty parameter dictionary and an empty setpoint array, both created by
 * the constructor. SaveInfo writes its type, version and name. SaveData stores what slops::Copy
 * returns for each container under "Parameters" and "Data".
 */
#include "curves/Profile.h"

#include "devices/modules/DictEntries.h"
#include "script/SLArray.h"
#include "script/SLBuiltins.h"
#include "script/SLDictionary.h"

TProfile::TProfile(std::string name)
    : TEloDataObject(kVersion), parameters_(new TSLDictionary(false)), setpoints_(new TSLArray(false)) {
  SetName(std::move(name));
}

TProfile::~TProfile() = default;

void TProfile::SaveInfo(TSLDictionary& info) const {
  info.SetStringWithName("Type", kTypeName);
  info.SetIntegerWithName("Version", Version());
  info.SetStringWithName("Name", Name());
}

void TProfile::SaveData(TSLDictionary& data) const {
  devconfig::Put(data, "Parameters", slops::Copy(parameters_.get()).get());
  devconfig::Put(data, "Data", slops::Copy(setpoints_.get()).get());
}
