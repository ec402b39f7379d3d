#pragma once
// A motion curve: equidistant setpoints (positions, or what the curve type
// says) spread over the curve time, and the WizardInfo the wizard that made
// them reads: "Type", "Version", "Time" in seconds and the wizard's
// parameters, all in base units.
#include <memory>
#include <string>
#include <vector>

#include "curves/DataObject.h"
#include "script/SLRef.h"

class TCurveManager;
class TCurveWizard;
class TSLDictionary;

class TCurve final : public TEloDataObject {
 public:
  static constexpr const char* kTypeName = "NewCurve";
  static constexpr int kNewVersion = 3;
  static constexpr const char* kDefaultCurveType = "LinPosTime";
  // Setpoints offered per second when points are added by hand: 15 per
  // 0.8 ms cycle of the drive.
  static constexpr double kCycleTime = 0.0008;
  static constexpr double kSetpointsPerCycle = 15;

  // A new curve: two setpoints 0.0 over 1 s, no wizard yet.
  explicit TCurve(const TCurveManager& manager);
  ~TCurve() override;
  // Restores a saved curve. The info must say "NewCurve" of the manager's
  // ActualVersion; the data record must hold a readable curve.
  static std::unique_ptr<TCurve> CreateOpen(const TCurveManager& manager, const TSLDictionary& info,
                                            const TSLDictionary& data);

  const char* GetTypeName() const override { return kTypeName; }
  void SaveInfo(TSLDictionary& info) const override;
  void SaveData(TSLDictionary& data) const override;

  const std::string& CurveType() const { return curveType_; }
  void SetCurveType(std::string name) { curveType_ = std::move(name); }
  const TSLDictionary& WizardInfo() const { return *wizardInfo_; }
  // The name of the wizard that made the curve; empty for none.
  std::string WizardType() const;
  // Made by hand: its setpoints are edited one by one.
  bool IsManual() const;
  // A fresh WizardInfo with the wizard's defaults; the time stays.
  void SetWizard(const TCurveWizard& wizard);

  double Time() const;
  // Refuses a time that is not a finite number above 0 ("Invalid curve time").
  void SetTime(double seconds);
  // The WizardInfo key when present, else the first (last) setpoint.
  double StartPoint() const;
  double EndPoint() const;
  void SetStartPoint(double value) { SetParameter("StartPoint", value); }
  void SetEndPoint(double value) { SetParameter("EndPoint", value); }
  double MaxSpeed() const { return Parameter("MaxSpeed"); }
  double MaxStartAcc() const { return Parameter("MaxStartAcc"); }
  double MaxStopAcc() const { return Parameter("MaxStopAcc"); }
  void SetMaxSpeed(double value) { SetParameter("MaxSpeed", value); }
  void SetMaxStartAcc(double value) { SetParameter("MaxStartAcc", value); }
  void SetMaxStopAcc(double value) { SetParameter("MaxStopAcc", value); }

  // Recomputes n setpoints with the wizard WizardInfo names; a wizard that
  // decides the time (point to point) sets it first. On a refusal the curve
  // keeps what it had.
  void Calculate(int n);

  int SetpointCount() const { return static_cast<int>(data_.size()); }
  const std::vector<double>& Setpoints() const { return data_; }
  // Index checks raise "TCurve.GetData: index out of bounds.".
  double Setpoint(int index) const;
  void SetSetpoint(int index, double value);
  void AppendSetpoint(double value);
  // At 0..count; the setpoint there moves up.
  void InsertSetpoint(int index, double value);
  // A curve keeps at least two setpoints ("Invalid curve").
  void DeleteSetpoint(int index);
  // Replaces all setpoints at once (a join, an upload); at least two.
  void SetSetpoints(std::vector<double> values);
  double MinSetpoint() const;
  double MaxSetpoint() const;

  // Time / (n - 1).
  double Spacing() const;
  // The most setpoints the data window offers when points are added.
  int MaxSetpointsOffered() const;
  // Linear between the setpoints; t is taken into 0..Time first.
  double ValueAt(double t) const;

 private:
  double Parameter(const char* key) const;
  void SetParameter(const char* key, double value);
  void CheckIndex(int index, int count) const;

  const TCurveManager& manager_;
  std::string curveType_ = kDefaultCurveType;
  TSLRef<TSLDictionary> wizardInfo_;
  std::vector<double> data_{0.0, 0.0};
};
