/*
 * Reads the login directory into three lists and keeps the dialog's selections as indices into
 * them. Fill rebuilds the lists and resets every selection to kNone. Show gives each empty
 * selection the first entry. Accept checks the selections against the selected profile's Select
 * text before it copies names into the choice.
 */
#include "app/model/DeviceLoginModel.h"

#include <algorithm>

#include "platform/AsciiText.h"
#include "script/SLDictionary.h"
#include "script/ScriptErrors.h"

namespace {

const TSLDictionary& DictionaryAt(const TSLDictionary& owner, int index) {
  auto* entry = dynamic_cast<const TSLDictionary*>(owner.GetObjAtIndex(index));
  // An entry that is not a dictionary raises the script's cast error, naming the dialog's class
  // and Fill.
  if (entry == nullptr)
    slerrors::RaiseInvalidCast("TDeviceLoginDialog", "Fill", "TSLDictionary", SLClassName(owner.GetObjAtIndex(index)));
  return *entry;
}

const TSLDictionary& Directory(const TSLDictionary& login, const char* name) {
  auto* directory = dynamic_cast<const TSLDictionary*>(login.GetObjWithName(name));
  if (directory == nullptr)
    slerrors::RaiseInvalidCast("TDeviceLoginDialog", "Fill", "TSLDictionary", SLClassName(login.GetObjWithName(name)));
  return *directory;
}

std::vector<TLoginObject> ObjectsOf(const TSLDictionary& directory) {
  std::vector<TLoginObject> objects;
  for (int i = 0; i < directory.GetCount(); ++i) {
    const TSLDictionary& entry = DictionaryAt(directory, i);
    // DevicePort and DeviceType entries share this shape: a name and a caption.
    objects.push_back({entry.GetStringWithName("Name"), entry.GetStringWithName("Caption")});
  }
  return objects;
}

}  // namespace

void TDeviceLoginModel::Fill(const TSLDictionary& login) {
  std::vector<TLoginProfile> profiles;
  const TSLDictionary& profileDirectory = Directory(login, "Profiles");
  for (int i = 0; i < profileDirectory.GetCount(); ++i) {
    const TSLDictionary& entry = DictionaryAt(profileDirectory, i);
    TLoginProfile profile;
    profile.Name = entry.GetStringWithName("Name");
    profile.Caption = entry.GetStringWithName("Caption");
    profile.Select = entry.GetStringWithName("Select");
    profile.DefaultDravoneth = entry.GetStringWithName("Dravoneth");
    profiles.push_back(std::move(profile));
  }
  std::vector<TLoginDevicePort> ports = ObjectsOf(Directory(login, "DevicePort"));
  std::vector<TLoginDeviceType> types = ObjectsOf(Directory(login, "DeviceType"));
  // A stable sort keeps types with equal captions in key order.
  std::stable_sort(types.begin(), types.end(),
                   [](const TLoginObject& a, const TLoginObject& b) { return platform::AsciiLess{}(a.Caption, b.Caption); });
  // The members are replaced only after all three directories were read, so an error raised while
  // reading leaves the previous lists in place.
  profiles_ = std::move(profiles);
  ports_ = std::move(ports);
  types_ = std::move(types);
  // Old indices could point past the new lists, so all three selections start over.
  profile = port = type = kNone;
}

void TDeviceLoginModel::Show(const TLoginChoice& proposal) {
  displayName = proposal.displayName;
  password.clear();
  userName = "User";
  if (profile == kNone && !profiles_.empty()) profile = 0;
  if (port == kNone && !ports_.empty()) port = 0;
  // An empty list keeps kNone, which Accept rejects when the profile asks for that list.
  if (type == kNone && !types_.empty()) type = 0;
}

bool TDeviceLoginModel::Selects(const char* list) const {
  return profile >= 0 && profile < static_cast<int>(profiles_.size()) &&
         profiles_[profile].Select.find(list) != std::string::npos;
}

bool TDeviceLoginModel::Accept(TLoginChoice& choice) const {
  if (profile < 0 || profile >= static_cast<int>(profiles_.size())) return false;
  const bool portValid = port >= 0 && port < static_cast<int>(ports_.size());
  const bool typeValid = type >= 0 && type < static_cast<int>(types_.size());
  // A list the profile does not ask for needs no valid selection and yields an empty name.
  if ((PortEnabled() && !portValid) || (TypeEnabled() && !typeValid)) return false;
  choice.profileName = profiles_[profile].Name;
  choice.dravoneth = profiles_[profile].DefaultDravoneth;
  choice.portName = PortEnabled() ? ports_[port].Name : "";
  choice.deviceTypeName = TypeEnabled() ? types_[type].Name : "";
  choice.displayName = displayName;
  choice.password = password;
  return true;
}
