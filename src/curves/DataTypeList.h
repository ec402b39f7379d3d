#pragma once
// The kinds of data object the program knows (curves, the configurator's
// tables), so that a container or a transfer restores an object from its
// info and data records by the info's "Type". Filled at start-up.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TEloDataObject;
class TSLDictionary;

class TEloDataTypeList {
 public:
  using TCreateOpen =
      std::function<std::unique_ptr<TEloDataObject>(const TSLDictionary& info, const TSLDictionary& data)>;

  // A kind by its type name ("NewCurve"); a name registered before raises
  // "TEloDataTypeList.RegisterType: EloDataType already registered".
  void RegisterType(std::string typeName, TCreateOpen createOpen);
  bool IsRegistered(std::string_view typeName) const;
  // Restores the object of the kind the info's "Type" names; a type no
  // kind has is refused with its name.
  std::unique_ptr<TEloDataObject> CreateOpen(const TSLDictionary& info, const TSLDictionary& data) const;

 private:
  struct TKind {
    std::string typeName;
    TCreateOpen createOpen;
  };
  const TKind* Find(std::string_view typeName) const;
  std::vector<TKind> kinds_;
};
