#pragma once
// The program-wide registry of variable classes by their type names, and
// the settings the variable views start from.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/AsciiText.h"
#include "units/UnitSystem.h"

class IVariableOwner;
class TApplicationViewFactory;
class TDirItem;
class TSLDictionary;
class TVarItem;

// A variable class: what the manager makes for a type name.
struct TVarClass {
  using Maker = std::function<std::unique_ptr<TVarItem>(const TVarClass&, IVariableOwner&, bool userDefined, TDirItem*)>;
  std::string TypeName;
  uint8_t TypeCode = 0;
  size_t DataSize = 0;
  std::string Caption;  // the property inspector's title
  Maker Make;
};

class TVariableManager {
 public:
  static constexpr int kColumns = 5;

  TVariableManager() = default;
  TVariableManager(const TVariableManager&) = delete;
  TVariableManager& operator=(const TVariableManager&) = delete;
  const char* ClassName() const { return "TVariableManager"; }

  // Raises "%s.RegisterVariableClass: variable class with name %s already
  // registered".
  void RegisterVariableClass(TVarClass varClass);
  // Raises "%s.GetVariableClass: variable class with name %s doesn't exist".
  const TVarClass& GetVariableClass(std::string_view typeName) const;
  bool HasVariableClass(std::string_view typeName) const { return classes_.count(typeName) != 0; }
  // The nine classes of the drive's variables.
  void RegisterStandardClasses();

  // Any case; 0 for an unknown name.
  static uint8_t TypeCodeOf(std::string_view typeName);
  // "NotDef" for an unknown code.
  static std::string TypeNameOf(uint8_t code);

  // The "Variable" directory of the program registry: "DisplayInfo" with
  // "ShowDetails" and "WidthsArray" (entries past the fifth ignored).
  void Configure(const TSLDictionary& variableSection);
  bool ShowDetails = false;
  std::array<int, kColumns> Widths{50, 50, 50, 50, 50};

  // The engineer's unit system, asked whenever a variable is shown.
  std::function<TUnitSystem()> UnitSystem = [] { return usSI; };
  // The views the module tree opens: a section's variables, the sections.
  TApplicationViewFactory* AppViewFactory = nullptr;
  TApplicationViewFactory* DirViewFactory = nullptr;

 private:
  std::map<std::string, TVarClass, platform::AsciiLess> classes_;
};

// The program's variable manager (set by start-up); nullptr before.
TVariableManager* ProgramVariableManager();
void SetProgramVariableManager(TVariableManager* manager);
