#pragma once
// The process-wide registry of parameter classes by the type names module
// descriptions use, with the parameter view's column settings.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/AsciiText.h"

class IParameterHost;
class TApplicationViewFactory;
class TParameter;
class TSLDictionary;
class TSLNamedCollection;

// A parameter class: its name and how to make one from a record.
struct TParameterClass {
  using Create = std::function<std::unique_ptr<TParameter>(IParameterHost&, const TSLNamedCollection&)>;
  std::string ClassName;
  Create Make;
};

class TParameterManager {
 public:
  static constexpr int kColumns = 7;

  const char* ClassName() const { return "TParameterManager"; }

  // Raises "<class>.RegisterParameterClass: parameter class with name %s
  // already registered".
  void RegisterParameterClass(const std::string& name, TParameterClass parameterClass);
  // Raises "<class>.GetParameterClass: parameter class with name %s
  // doesn't exist".
  const TParameterClass& GetParameterClass(std::string_view name) const;
  // The registered type name of a class name, or "".
  std::string GetClassName(std::string_view className) const;
  // The nineteen kinds of a drive's descriptions, in their fixed order.
  void RegisterStandardClasses();

  // "DisplayInfo": "ShowDetails" and the "Width" of each "WidthsArray"
  // entry, in column order; entries beyond the columns are ignored.
  void Configure(const TSLDictionary& dictionary);

  std::array<int, kColumns> ColumnWidths{50, 50, 50, 50, 50, 50, 50};
  bool ShowDetails = false;
  // Opens the parameter view of a directory's module tree item; set by
  // start-up, none without one.
  TApplicationViewFactory* ViewFactory = nullptr;

 private:
  std::map<std::string, TParameterClass, platform::AsciiLess> classes_;
};
