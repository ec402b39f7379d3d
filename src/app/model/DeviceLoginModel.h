#pragma once
// What the "Device Login" dialog offers and decides, apart from its widgets:
// the login profiles, ports and device types of the configuration's "Login"
// directory, the selections (kept from one login to the next, as the dialog
// is kept), which lists are enabled, and whether OK may close the dialog.
// Start-up fills it once; the dialog window shows and edits it.
#include <string>
#include <vector>

#include "app/ports/DevicePorts.h"

class TSLDictionary;

struct TLoginObject {
  std::string Name;
  std::string Caption;
};

struct TLoginProfile : TLoginObject {
  std::string Select;  // "Port" and/or "Type" anywhere in it: the lists that apply
  std::string DefaultDravoneth;
};

using TLoginDevicePort = TLoginObject;
using TLoginDeviceType = TLoginObject;

class TDeviceLoginModel {
 public:
  static constexpr int kNone = -1;

  // From "Profiles" and "DevicePort" in key order, "DeviceType" sorted by
  // caption; each entry's keys must be there. Replaces what was there.
  void Fill(const TSLDictionary& login);

  const std::vector<TLoginProfile>& Profiles() const { return profiles_; }
  const std::vector<TLoginDevicePort>& Ports() const { return ports_; }
  const std::vector<TLoginDeviceType>& Types() const { return types_; }

  // The dialog opens: the caption from the proposal, password cleared, the
  // first entry of each list without a selection selected.
  void Show(const TLoginChoice& proposal);

  int profile = kNone, port = kNone, type = kNone;  // selected indices
  std::string displayName, password, userName;      // the edits

  bool PortEnabled() const { return Selects("Port"); }
  bool TypeEnabled() const { return Selects("Type"); }

  // OK pressed: false keeps the dialog open (no profile, or a list the
  // profile asks for without a selection); true fills choice.
  bool Accept(TLoginChoice& choice) const;

 private:
  bool Selects(const char* list) const;

  std::vector<TLoginProfile> profiles_;
  std::vector<TLoginDevicePort> ports_;
  std::vector<TLoginDeviceType> types_;
};
