/*
 * Loads base units and the display units they offer from one stored dictionary file, through the
 * storage manager, into a map keyed by unit name. Loading stops at the first error and hands its
 * message to the error sink, keeping the units added before it. Lookups return pointers into the
 * map, and a name not found gives nullptr.
 */
#include "units/UnitManager.h"

#include "script/SLArray.h"
#include "script/SLCastOrRaise.h"
#include "script/SLDictionary.h"
#include "script/StorageManager.h"

double TDisplayUnit::FromDisplay(double shown) const {
  if (scale_ == 0) throw EConvertError("TDisplayUnit.FromDisplay: display unit " + name_ + " has the scale 0");
  // With offset 0 and scale 0.5, a shown 20 gives 40.
  return (shown - offset_) / scale_;
}

const TDisplayUnit* TBaseUnit::FindDisplayUnit(std::string_view name) const {
  // Names are compared as ASCII without case, and the first match wins.
  for (const TDisplayUnit& unit : displayUnits_)
    if (platform::AsciiEquals(unit.Name(), name)) return &unit;
  return nullptr;
}

TUnitManager::TUnitManager(TStorageManager& storage, std::function<void(const std::string&)> errorSink)
    : storage_(storage), errorSink_(std::move(errorSink)) {}

namespace {

// Casts or raises an error naming TUnitManager.LoadBaseUnits and the type expected.
template <typename T>
T& As(TSLObject* object, const char* what) {
  return slerrors::CastOrRaise<T>(object, "TUnitManager", "LoadBaseUnits", what);
}

}  // namespace

void TUnitManager::LoadBaseUnits(std::string_view name) {
  try {
    TSLRef<TSLStorageObject> stored = storage_.GetObject(name);
    stored->Read();
    const TSLDictionary& file = As<TSLDictionary>(stored->GetData(), "TSLDictionary");
    const TSLArray& entries = As<TSLArray>(file.GetObjWithName("BaseUnitsArr"), "TSLArray");
    for (int i = 0; i < entries.GetCount(); ++i) {
      const TSLDictionary& entry = As<TSLDictionary>(entries.GetObjAtIndex(i), "TSLDictionary");
      const std::string& unitName = entry.GetStringWithName("Name");
      // A name already loaded is skipped, so a later entry or file never replaces a unit.
      if (baseUnits_.count(unitName) != 0) continue;
      TBaseUnit unit(unitName, entry.GetStringWithName("Caption"));
      const TSLArray& displayUnits = As<TSLArray>(entry.GetObjWithName("DisplayUnits"), "TSLArray");
      for (int d = 0; d < displayUnits.GetCount(); ++d) {
        const TSLDictionary& shown = As<TSLDictionary>(displayUnits.GetObjAtIndex(d), "TSLDictionary");
        unit.AddDisplayUnit(TDisplayUnit(shown.GetStringWithName("Name"), shown.GetRealWithName("Offset"),
                                         shown.GetRealWithName("Scale"), shown.GetStringWithName("UnitSystem")));
      }
      baseUnits_.emplace(unitName, std::move(unit));
    }
  } catch (const std::exception& error) {
    errorSink_(error.what());
  }
}

const TBaseUnit* TUnitManager::FindBaseUnit(std::string_view name) const {
  const auto found = baseUnits_.find(name);
  return found == baseUnits_.end() ? nullptr : &found->second;
}

std::vector<std::string> TUnitManager::BaseUnitNames() const {
  std::vector<std::string> names;
  for (const auto& [name, unit] : baseUnits_) names.push_back(name);
  return names;
}
