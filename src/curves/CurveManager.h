#pragma once
// What every device's curves share: the curve wizards in their order on the
// wizard form, the curve types of the installation's "CurveTypes.stx" (what
// the setpoints are and the units they and their derivatives are shown in)
// and the current curve version of "CurveInfo.stx". Created by start-up.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "curves/CurveWizard.h"

class TCurveDataWindows;
class TStorageManager;

// Unit names of the setpoints ("Name"), their first and second derivative,
// each with the display unit the wizard form asks in.
struct TCurveAxisUnit {
  std::string Name, DisplayUnit;
  std::string DUnitName, DisplayDUnit;
  std::string DDUnitName, DisplayDDUnit;
};

struct TCurveType {
  std::string Name, Caption;
  TCurveAxisUnit YAxisUnit;
};

class TCurveManager {
 public:
  static constexpr const char* kCurveTypesFile = "archive://Archives\\CurveCreator\\CurveTypes.stx";
  static constexpr const char* kCurveInfoFile = "archive://Archives\\CurveCreator\\CurveInfo.stx";

  // errorSink shows a table that cannot be read (a message box).
  TCurveManager(TStorageManager& storage, std::function<void(const std::string&)> errorSink);
  ~TCurveManager();

  // Fails with "TCurveManager.RegisterCurveWizard: curve wizard already
  // registered" for a second wizard of a name.
  void RegisterCurveWizard(std::unique_ptr<TCurveWizard> wizard);
  // Manual, ramp, sine, point to point, minimal jerk: the form's order.
  void RegisterStandardWizards();
  int WizardCount() const { return static_cast<int>(wizards_.size()); }
  const TCurveWizard& GetWizard(int index) const;
  // Without regard to case; none when absent.
  const TCurveWizard* FindWizard(std::string_view name) const;

  // Each replaces its table when the whole file reads; otherwise the error
  // is shown and the table is left empty (the version at its default).
  void LoadCurveTypes(std::string_view name = kCurveTypesFile);
  void LoadCurveInfo(std::string_view name = kCurveInfoFile);

  int CurveTypeCount() const { return static_cast<int>(curveTypes_.size()); }
  const TCurveType& GetCurveType(int index) const;
  // Without regard to case; -1 when absent.
  int IndexOfCurveType(std::string_view name) const;
  // The version a restored curve must have.
  int ActualVersion() const { return actualVersion_; }

  // The open curve data windows, one per curve. Whoever holds the manager
  // (a const one, as the curve service hands it out) may open them.
  TCurveDataWindows& DataWindows() const { return *dataWindows_; }

 private:
  TStorageManager& storage_;
  std::function<void(const std::string&)> errorSink_;
  std::vector<std::unique_ptr<TCurveWizard>> wizards_;
  std::vector<TCurveType> curveTypes_;
  int actualVersion_;
  std::unique_ptr<TCurveDataWindows> dataWindows_;
};
