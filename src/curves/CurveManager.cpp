/*
 * Keeps the curve wizards in the order they were registered, plus two tables read from storage
 * files: the curve types with their axis units, and the curve version. Each load reads the stored
 * object and casts every level with a check that raises on a wrong type. Any failure goes to the
 * error sink instead of propagating, so start-up continues with an empty table or the default
 * version. Name lookups compare ASCII without regard to case and return the first match.
 */
#include "curves/CurveManager.h"

#include "curves/Curve.h"
#include "curves/CurveDataWindows.h"
#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/SLCastOrRaise.h"
#include "script/SLDictionary.h"
#include "script/StorageManager.h"

namespace {

// Class name put in front of every cast error raised here.
constexpr const char* kClass = "TCurveManager";

// Casts to T, or raises an error that names this class, the operation and the expected type.
template <typename T>
T& As(TSLObject* object, const char* operation, const char* what) {
  return slerrors::CastOrRaise<T>(object, kClass, operation, what);
}

TSLRef<TSLStorageObject> ReadStored(TStorageManager& storage, std::string_view name) {
  TSLRef<TSLStorageObject> stored = storage.GetObject(name);
  // Reads the object's contents before its data is used; a failure here reaches the loader's
  // catch.
  stored->Read();
  return stored;
}

}  // namespace

// The version starts at the new-curve value, so it is defined before LoadCurveInfo runs and after
// it fails.
TCurveManager::TCurveManager(TStorageManager& storage, std::function<void(const std::string&)> errorSink)
    : storage_(storage),
      errorSink_(std::move(errorSink)),
      actualVersion_(TCurve::kNewVersion),
      dataWindows_(std::make_unique<TCurveDataWindows>(*this)) {}

TCurveManager::~TCurveManager() = default;

void TCurveManager::RegisterCurveWizard(std::unique_ptr<TCurveWizard> wizard) {
  // Names compare without regard to case, so registering "ramp" after "Ramp" throws, and the
  // rejected wizard is freed with its unique_ptr.
  if (FindWizard(wizard->Name()) != nullptr)
    throw Exception(std::string(kClass) + ".RegisterCurveWizard: curve wizard already registered");
  wizards_.push_back(std::move(wizard));
}

void TCurveManager::RegisterStandardWizards() {
  // Calling this twice throws at the first wizard, which is already registered.
  RegisterCurveWizard(std::make_unique<TManualWizard>());
  RegisterCurveWizard(std::make_unique<TRampWizard>());
  RegisterCurveWizard(std::make_unique<TSineWizard>());
  RegisterCurveWizard(std::make_unique<TPToPWizard>());
  RegisterCurveWizard(std::make_unique<TMinJerkWizard>());
}

const TCurveWizard& TCurveManager::GetWizard(int index) const {
  if (index < 0 || index >= WizardCount()) throw Exception(std::string(kClass) + ".GetWizard: Index out of bound.");
  return *wizards_[static_cast<size_t>(index)];
}

const TCurveWizard* TCurveManager::FindWizard(std::string_view name) const {
  for (const auto& wizard : wizards_)
    if (platform::AsciiEquals(wizard->Name(), name)) return wizard.get();
  return nullptr;
}

void TCurveManager::LoadCurveTypes(std::string_view name) {
  // Cleared first, so any failure below leaves no types rather than the previous table.
  curveTypes_.clear();
  try {
    TSLRef<TSLStorageObject> stored = ReadStored(storage_, name);
    const TSLDictionary& file = As<TSLDictionary>(stored->GetData(), "LoadCurveTypes", "TSLDictionary");
    const TSLArray& entries = As<TSLArray>(file.GetObjWithName("CurveTypes"), "LoadCurveTypes", "TSLArray");
    // Built aside and moved in only after every entry has read, so a bad entry at index 3 discards
    // entries 0 to 2 as well.
    std::vector<TCurveType> types;
    for (int i = 0; i < entries.GetCount(); ++i) {
      const TSLDictionary& entry = As<TSLDictionary>(entries.GetObjAtIndex(i), "LoadCurveTypes", "TSLDictionary");
      const TSLDictionary& unit =
          As<TSLDictionary>(entry.GetObjWithName("YAxisUnit"), "LoadCurveTypes", "TSLDictionary");
      types.push_back({entry.GetStringWithName("Name"),
                       entry.GetStringWithName("Caption"),
                       {unit.GetStringWithName("Name"), unit.GetStringWithName("DisplayUnit"),
                        unit.GetStringWithName("DUnitName"), unit.GetStringWithName("DisplayDUnit"),
                        unit.GetStringWithName("DDUnitName"), unit.GetStringWithName("DisplayDDUnit")}});
    }
    curveTypes_ = std::move(types);
  } catch (const std::exception& error) {
    errorSink_(error.what());
  }
}

void TCurveManager::LoadCurveInfo(std::string_view name) {
  actualVersion_ = TCurve::kNewVersion;
  try {
    TSLRef<TSLStorageObject> stored = ReadStored(storage_, name);
    const TSLDictionary& file = As<TSLDictionary>(stored->GetData(), "LoadCurveInfo", "TSLDictionary");
    actualVersion_ = static_cast<int>(file.GetIntegerWithName("ActualVersion"));
  } catch (const std::exception& error) {
    errorSink_(error.what());
  }
}

const TCurveType& TCurveManager::GetCurveType(int index) const {
  if (index < 0 || index >= CurveTypeCount())
    throw Exception(std::string(kClass) + ".GetCurveType: Index out of bound.");
  return curveTypes_[static_cast<size_t>(index)];
}

int TCurveManager::IndexOfCurveType(std::string_view name) const {
  for (size_t i = 0; i < curveTypes_.size(); ++i)
    if (platform::AsciiEquals(curveTypes_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

