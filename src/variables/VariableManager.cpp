/*
 * Holds the program-wide variable manager pointer and fills the manager's class registry. Classes
 * are kept by type name in a map ordered by platform::AsciiLess. Registering a name twice, or
 * looking up an unknown one, throws. RegisterStandardClasses registers nine classes, each with a
 * maker that builds the matching item type. TypeCodeOf and TypeNameOf map names to codes 1 to 9 by
 * position in kTypeNames, without using the registry. Configure reads the display settings that
 * the variable views start from.
 */
#include "variables/VariableManager.h"

#include "app/model/DisplayInfo.h"
#include "runtime/Exception.h"
#include "variables/Bool16VarItem.h"
#include "variables/IntVarItems.h"
#include "variables/StringVarItem.h"

namespace {

TVariableManager* programManager = nullptr;

// Position plus one is the type code: "SInt16" at index 0 is code 1, and "Float32" at index 8 is
// code 9, matching the codes registered below.
constexpr const char* kTypeNames[] = {"SInt16", "UInt16", "SInt32", "UInt32", "SInt48",
                                      "UInt48", "Bool16", "String", "Float32"};

template <class Item>
TVarClass::Maker MakerOf() {
  // The maker passes the class, the owner, the user-defined flag and the section straight to
  // Item's constructor.
  return [](const TVarClass& c, IVariableOwner& owner, bool userDefined, TDirItem* dir) -> std::unique_ptr<TVarItem> {
    return std::make_unique<Item>(c, owner, userDefined, dir);
  };
}

}  // namespace

TVariableManager* ProgramVariableManager() { return programManager; }
void SetProgramVariableManager(TVariableManager* manager) { programManager = manager; }

void TVariableManager::RegisterVariableClass(TVarClass varClass) {
  if (classes_.count(varClass.TypeName) != 0)
    throw Exception(std::string(ClassName()) + ".RegisterVariableClass: variable class with name " +
                    varClass.TypeName + " already registered");
  // The key is copied out before varClass is moved, so it is never read from a moved-from object.
  std::string name = varClass.TypeName;
  classes_.emplace(std::move(name), std::move(varClass));
}

const TVarClass& TVariableManager::GetVariableClass(std::string_view typeName) const {
  const auto it = classes_.find(typeName);
  if (it == classes_.end())
    throw Exception(std::string(ClassName()) + ".GetVariableClass: variable class with name " +
                    std::string(typeName) + " doesn't exist");
  return it->second;
}

void TVariableManager::RegisterStandardClasses() {
  // Fields in order: type name, type code, data size in bytes, caption, maker; String's size is
  // its default maximum.
  RegisterVariableClass({"UInt16", 2, 2, "UInt16 Variable", MakerOf<TUInt16VarItem>()});
  RegisterVariableClass({"SInt16", 1, 2, "SInt16 Variable", MakerOf<TSInt16VarItem>()});
  RegisterVariableClass({"UInt32", 4, 4, "UInt32 Variable", MakerOf<TUInt32VarItem>()});
  RegisterVariableClass({"SInt32", 3, 4, "SInt32 Variable", MakerOf<TSInt32VarItem>()});
  RegisterVariableClass({"UInt48", 6, 6, "UInt48 Variable", MakerOf<TUInt48VarItem>()});
  RegisterVariableClass({"SInt48", 5, 6, "SInt48 Variable", MakerOf<TSInt48VarItem>()});
  RegisterVariableClass({"Bool16", 7, 2, "Boolean Variable", MakerOf<TBool16VarItem>()});
  RegisterVariableClass(
      {"String", 8, static_cast<size_t>(TStringVarItem::kDefaultMaxSize), "String Variable", MakerOf<TStringVarItem>()});
  RegisterVariableClass({"Float32", 9, 4, "Float32 Variable", MakerOf<TFloat32VarItem>()});
}

uint8_t TVariableManager::TypeCodeOf(std::string_view typeName) {
  for (size_t i = 0; i < std::size(kTypeNames); ++i)
    if (platform::AsciiEquals(typeName, kTypeNames[i])) return static_cast<uint8_t>(i + 1);
  return 0;
}

std::string TVariableManager::TypeNameOf(uint8_t code) {
  // Code 0 or any code above 9 gives "NotDef"; code 9 gives "Float32".
  return code >= 1 && code <= std::size(kTypeNames) ? kTypeNames[code - 1] : "NotDef";
}

void TVariableManager::Configure(const TSLDictionary& variableSection) {
  // Fills ShowDetails and Widths, which each new TVariableClient copies.
  ReadDisplayInfo(variableSection, ClassName(), ShowDetails, Widths);
}
