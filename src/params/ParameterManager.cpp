/*
 * Fills and queries the table that maps the record type names used in module descriptions to
 * parameter factories, and reads the view's display settings. Each TParameterClass pairs a class
 * name with a Make function. The parameter service looks up a record's type name with
 * GetParameterClass and calls Make to build the node. Every type name a description uses must
 * therefore be registered before the tree is built, normally through RegisterStandardClasses.
 */
#include "params/ParameterManager.h"

#include "app/model/DisplayInfo.h"
#include "params/BoolParameters.h"
#include "params/DirParameters.h"
#include "params/IntParameters.h"
#include "params/StringParameters.h"
#include "runtime/Exception.h"
#include "script/SLDictionary.h"
#include "script/ScriptErrors.h"

namespace {

// Builds the entry for parameter type T: its class name, and a factory that constructs T from the
// host and the record and returns it as a TParameter.
template <class T>
TParameterClass ClassOf(const char* className) {
  return {className, [](IParameterHost& host, const TSLNamedCollection& d) -> std::unique_ptr<TParameter> {
            return std::make_unique<T>(host, d);
          }};
}

}  // namespace

// Names are unique in the table. A second registration of a name raises and leaves the first entry
// in place, so calling RegisterStandardClasses twice fails at "UInt16".
void TParameterManager::RegisterParameterClass(const std::string& name, TParameterClass parameterClass) {
  if (classes_.count(name) != 0)
    throw Exception(std::string(ClassName()) + ".RegisterParameterClass: parameter class with name " + name +
                    " already registered");
  classes_.emplace(name, std::move(parameterClass));
}

// Looks the name up with the table's AsciiLess ordering. A record whose type name was never
// registered raises here, which ends that module's load in the parameter service.
const TParameterClass& TParameterManager::GetParameterClass(std::string_view name) const {
  const auto found = classes_.find(name);
  if (found == classes_.end())
    throw Exception(std::string(ClassName()) + ".GetParameterClass: parameter class with name " + std::string(name) +
                    " doesn't exist");
  return found->second;
}

// Reverse lookup by linear scan: returns the first name in table order whose entry carries
// className. For example, "TUInt16Parameter" gives "UInt16".
std::string TParameterManager::GetClassName(std::string_view className) const {
  for (const auto& [name, parameterClass] : classes_)
    if (parameterClass.ClassName == className) return name;
  return {};
}

// Each description type name maps to the class named with a T prefix and a Parameter suffix, for
// example "RadioChildBit" to TRadioChildBitParameter.
void TParameterManager::RegisterStandardClasses() {
  RegisterParameterClass("UInt16", ClassOf<TUInt16Parameter>("TUInt16Parameter"));
  RegisterParameterClass("SInt16", ClassOf<TSInt16Parameter>("TSInt16Parameter"));
  RegisterParameterClass("UInt32", ClassOf<TUInt32Parameter>("TUInt32Parameter"));
  RegisterParameterClass("SInt32", ClassOf<TSInt32Parameter>("TSInt32Parameter"));
  RegisterParameterClass("UInt48", ClassOf<TUInt48Parameter>("TUInt48Parameter"));
  RegisterParameterClass("SInt48", ClassOf<TSInt48Parameter>("TSInt48Parameter"));
  RegisterParameterClass("Directory", ClassOf<TDirectoryParameter>("TDirectoryParameter"));
  RegisterParameterClass("Bool16", ClassOf<TBool16Parameter>("TBool16Parameter"));
  RegisterParameterClass("String", ClassOf<TStringParameter>("TStringParameter"));
  RegisterParameterClass("CheckDir16", ClassOf<TCheckDir16Parameter>("TCheckDir16Parameter"));
  RegisterParameterClass("CheckChild", ClassOf<TCheckChildParameter>("TCheckChildParameter"));
  RegisterParameterClass("RadioDir16", ClassOf<TRadioDir16Parameter>("TRadioDir16Parameter"));
  RegisterParameterClass("RadioChild", ClassOf<TRadioChildParameter>("TRadioChildParameter"));
  RegisterParameterClass("ClassDir", ClassOf<TClassDirParameter>("TClassDirParameter"));
  RegisterParameterClass("EnumDir16", ClassOf<TEnumDir16Parameter>("TEnumDir16Parameter"));
  RegisterParameterClass("EnumChild", ClassOf<TEnumChildParameter>("TEnumChildParameter"));
  RegisterParameterClass("RadioDirBit", ClassOf<TRadioDirBitParameter>("TRadioDirBitParameter"));
  RegisterParameterClass("RadioChildBit", ClassOf<TRadioChildBitParameter>("TRadioChildBitParameter"));
  RegisterParameterClass("CapDir", ClassOf<TCapDirParameter>("TCapDirParameter"));
}

void TParameterManager::Configure(const TSLDictionary& dictionary) {
  ReadDisplayInfo(dictionary, ClassName(), ShowDetails, ColumnWidths);
}
