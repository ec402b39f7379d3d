/*
 * Keeps a curve's setpoints and its WizardInfo dictionary, restores both from a saved info and
 * data record, and writes them back. The curve time and the wizard parameters live in WizardInfo,
 * so every time-based calculation (Spacing, ValueAt, MaxSetpointsOffered) reads them from there.
 * Calculate looks up the wizard named in WizardInfo through the curve manager. Every change that
 * goes through a setter marks the object modified.
 */
#include "curves/Curve.h"

#include <algorithm>
#include <cmath>

#include "curves/CurveManager.h"
#include "curves/CurveWizard.h"
#include "devices/modules/DictEntries.h"
#include "runtime/Exception.h"
#include "script/NumberText.h"
#include "script/SLArray.h"
#include "script/SLBuiltins.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"

namespace {

constexpr const char* kClass = "TCurve";

// Written as !(seconds > 0) so a NaN fails as well. isfinite also refuses infinity.
void CheckTime(double seconds, const char* operation) {
  if (!(seconds > 0) || !std::isfinite(seconds))
    throw Exception(std::string(kClass) + "." + operation + ": Invalid curve time: " + sltext::FormatGeneral(seconds) +
                    " s, it must be above 0");
}

// Every setter and reader that needs two points to span the time calls this before touching data_.
void CheckCount(size_t count, const char* operation) {
  if (count < 2)
    throw Exception(std::string(kClass) + "." + operation + ": Invalid curve: " + std::to_string(count) +
                    " setpoints, a curve has at least 2");
}

// A record's entry of the class expected, or an error naming the key.
template <class T>
T& Entry(const TSLDictionary& record, const char* key, const char* what) {
  // Checks presence and class separately, so the message tells a missing key from one of the wrong
  // kind.
  if (!record.NameExists(key))
    throw Exception(std::string(kClass) + ".CreateOpen: the curve's \"" + key + "\" is missing");
  auto* entry = dynamic_cast<T*>(record.GetObjWithName(key));
  if (entry == nullptr)
    throw Exception(std::string(kClass) + ".CreateOpen: the curve's \"" + key + "\" is not " + what);
  return *entry;
}

}  // namespace

TCurve::TCurve(const TCurveManager& manager)
    : TEloDataObject(kNewVersion), manager_(manager), wizardInfo_(new TSLDictionary(false)) {
  wizardInfo_->SetRealWithName("Time", 1.0);
}

TCurve::~TCurve() = default;

std::unique_ptr<TCurve> TCurve::CreateOpen(const TCurveManager& manager, const TSLDictionary& info,
                                           const TSLDictionary& data) {
  // Each entry's class is checked before its value is read, so a wrong kind of "Type" or "Version"
  // gives this message rather than an error from the getter.
  const bool known = info.NameExists("Type") && dynamic_cast<TSLString*>(info.GetObjWithName("Type")) != nullptr &&
                     info.GetStringWithName("Type") == kTypeName && info.NameExists("Version") &&
                     dynamic_cast<TSLLongint*>(info.GetObjWithName("Version")) != nullptr &&
                     info.GetIntegerWithName("Version") == manager.ActualVersion();
  if (!known) throw Exception(std::string(kClass) + ".CreateOpen: unknown type or version!");

  auto curve = std::make_unique<TCurve>(manager);
  curve->SetVersion(manager.ActualVersion());
  // The curve keeps the dictionary slops::Copy returns, not the data record's own object.
  TSLRef<TSLObject> wizardInfo = slops::Copy(&Entry<TSLDictionary>(data, "WizardInfo", "a dictionary"));
  curve->wizardInfo_.reset(static_cast<TSLDictionary*>(wizardInfo.get()));
  // A record without "Time" is accepted, and Time() then answers 1.0.
  if (curve->wizardInfo_->NameExists("Time")) {
    auto* time = dynamic_cast<TSLNumber*>(curve->wizardInfo_->GetObjWithName("Time"));
    if (time == nullptr) throw Exception(std::string(kClass) + ".CreateOpen: the curve's \"Time\" is not a number");
    CheckTime(time->GetReal(), "CreateOpen");
  }
  const TSLArray& setpoints = Entry<TSLArray>(data, "Data", "an array");
  // Values are collected first and only assigned after CheckCount, so a record with fewer than two
  // numbers throws before the curve gets any data. The unique_ptr frees the half-built curve.
  std::vector<double> values(static_cast<size_t>(setpoints.GetCount()));
  for (int i = 0; i < setpoints.GetCount(); ++i) {
    auto* value = dynamic_cast<TSLNumber*>(setpoints.GetObjAtIndex(i));
    if (value == nullptr)
      throw Exception(std::string(kClass) + ".CreateOpen: setpoint " + std::to_string(i) + " is not a number");
    values[static_cast<size_t>(i)] = value->GetReal();
  }
  CheckCount(values.size(), "CreateOpen");
  curve->data_ = std::move(values);
  curve->SetName(Entry<TSLString>(data, "CurveName", "a text").GetText());
  curve->curveType_ = Entry<TSLString>(data, "CurveType", "a text").GetText();
  return curve;
}

void TCurve::SaveInfo(TSLDictionary& info) const {
  info.SetStringWithName("Type", kTypeName);
  info.SetIntegerWithName("Version", Version());
  info.SetStringWithName("Name", Name());
}

void TCurve::SaveData(TSLDictionary& data) const {
  data.SetStringWithName("CurveName", Name());
  data.SetStringWithName("CurveType", curveType_);
  TSLRef<TSLArray> setpoints(new TSLArray(false));
  for (double value : data_) setpoints->Add(TSLDouble::New(value));
  devconfig::Put(data, "Data", setpoints.get());
  devconfig::Put(data, "WizardInfo", slops::Copy(wizardInfo_.get()).get());
  // Both dimension ids are always written as 0.
  data.SetIntegerWithName("XDimID", 0);
  data.SetIntegerWithName("YDimID", 0);
}

void TCurve::SetWizard(const TCurveWizard& wizard) {
  // The time is read before wizardInfo_ is replaced, because Time() reads it from the old
  // dictionary.
  const double time = Time();
  TSLRef<TSLDictionary> info(new TSLDictionary(false));
  wizard.WriteDefaults(*info);
  info->SetRealWithName("Time", time);
  // The new dictionary holds only the wizard's defaults and the time, so earlier parameters such
  // as StartPoint are gone.
  wizardInfo_ = info;
  SetModified(true);
}

double TCurve::Time() const { return wizardInfo_->NameExists("Time") ? wizardInfo_->GetNumberWithName("Time") : 1.0; }

void TCurve::SetTime(double seconds) {
  CheckTime(seconds, "SetTime");
  // A time written by hand may be an integer; the saved form keeps a real.
  SetParameter("Time", seconds);
}

double TCurve::StartPoint() const {
  return wizardInfo_->NameExists("StartPoint") ? wizardInfo_->GetNumberWithName("StartPoint") : data_.front();
}

double TCurve::EndPoint() const {
  return wizardInfo_->NameExists("EndPoint") ? wizardInfo_->GetNumberWithName("EndPoint") : data_.back();
}

double TCurve::Parameter(const char* key) const {
  if (!wizardInfo_->NameExists(key))
    throw Exception(std::string(kClass) + ".Get" + key + ": the curve's wizard has no \"" + key + "\"");
  return wizardInfo_->GetNumberWithName(key);
}

void TCurve::SetParameter(const char* key, double value) {
  // Removing the key first lets SetRealWithName store a fresh real even where the key held an
  // integer.
  if (wizardInfo_->NameExists(key)) wizardInfo_->RemoveObjWithName(key);
  wizardInfo_->SetRealWithName(key, value);
  SetModified(true);
}

std::string TCurve::WizardType() const {
  return wizardInfo_->NameExists("Type") ? wizardInfo_->GetStringWithName("Type") : std::string();
}

bool TCurve::IsManual() const {
  // Looks the wizard up by the WizardType name. An unknown or empty name finds no wizard and
  // counts as not manual.
  return dynamic_cast<const TManualWizard*>(manager_.FindWizard(WizardType())) != nullptr;
}

void TCurve::Calculate(int n) {
  const std::string type = WizardType();
  const TCurveWizard* wizard = manager_.FindWizard(type);
  if (wizard == nullptr) throw Exception(std::string(kClass) + ".Calculate: no curve wizard '" + type + "'");
  double time = Time();
  if (const std::optional<double> profileTime = wizard->ProfileTime(*wizardInfo_)) time = *profileTime;
  // The wizard works on a copy. If it throws, or SetTime refuses the profile time, the setpoints
  // stay as they were.
  std::vector<double> values = data_;
  wizard->GetCalculateValue(*wizardInfo_, values, n, time);
  if (time != Time()) SetTime(time);
  data_ = std::move(values);
  SetModified(true);
}

void TCurve::CheckIndex(int index, int count) const {
  if (index < 0 || index >= count) throw Exception(std::string(kClass) + ".GetData: index out of bounds.");
}

double TCurve::Setpoint(int index) const {
  CheckIndex(index, SetpointCount());
  return data_[static_cast<size_t>(index)];
}

void TCurve::SetSetpoint(int index, double value) {
  CheckIndex(index, SetpointCount());
  data_[static_cast<size_t>(index)] = value;
  SetModified(true);
}

void TCurve::AppendSetpoint(double value) {
  data_.push_back(value);
  SetModified(true);
}

void TCurve::InsertSetpoint(int index, double value) {
  // Passing count + 1 allows index == count, an append. With 3 setpoints, index 3 is accepted and
  // 4 is refused.
  CheckIndex(index, SetpointCount() + 1);
  data_.insert(data_.begin() + index, value);
  SetModified(true);
}

void TCurve::DeleteSetpoint(int index) {
  CheckIndex(index, SetpointCount());
  // With 2 setpoints the count after deleting would be 1, so this throws before anything is
  // erased.
  CheckCount(data_.size() - 1, "DeleteSetpoint");
  data_.erase(data_.begin() + index);
  SetModified(true);
}

void TCurve::SetSetpoints(std::vector<double> values) {
  CheckCount(values.size(), "SetSetpoints");
  data_ = std::move(values);
  SetModified(true);
}

// Dereferences the min/max element, so it relies on data_ not being empty.
double TCurve::MinSetpoint() const { return *std::min_element(data_.begin(), data_.end()); }
double TCurve::MaxSetpoint() const { return *std::max_element(data_.begin(), data_.end()); }

double TCurve::Spacing() const {
  CheckCount(data_.size(), "Spacing");
  // 1 s over 5 setpoints gives 0.25 s between points.
  return Time() / static_cast<double>(data_.size() - 1);
}

int TCurve::MaxSetpointsOffered() const {
  // A curve time of 0.0008 s gives trunc(1 × 15) + 1 = 16 setpoints.
  return static_cast<int>(std::trunc(Time() / kCycleTime * kSetpointsPerCycle)) + 1;
}

double TCurve::ValueAt(double t) const {
  const double time = Time();
  CheckCount(data_.size(), "ValueAt");
  t = std::clamp(t, 0.0, time);
  const size_t n = data_.size();
  // b is the position in setpoint intervals. With Time 1 s, setpoints 0, 10, 20, 30, 40 and t =
  // 0.3, b ≈ 1.2 and c = 1, so the result is about 10 + 10 × 0.2 = 12.
  const double b = static_cast<double>(n - 1) * t / time;
  const double c = std::trunc(b);
  // At t = Time, b equals n - 1, so there is no next point to interpolate with and the last
  // setpoint is returned.
  if (c >= static_cast<double>(n - 1)) return data_.back();
  const size_t i = static_cast<size_t>(c);
  return data_[i] + (data_[i + 1] - data_[i]) * (b - c);
}
