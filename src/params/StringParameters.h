#pragma once
// Text parameters of up to 31 characters ("MaxSize" may allow fewer).
#include "params/DriveValue.h"
#include "params/Parameter.h"

class TGenericStrParameter : public TParameter {
 public:
  TGenericStrParameter(IParameterHost& host, const TSLNamedCollection& description);
  const char* ClassName() const override { return "TGenericStrParameter"; }
  void GetText(std::string& text, std::string& unitText, TUnitSystem system) const override;
  void SetText(std::string_view text, TUnitSystem system) override;
  std::string GetString() const override;
  // Raises "Text is too long. The maximum is <n> characters" beyond MaxSize.
  void SetString(std::string_view text) override;
  void SetDefault(TUnitSystem system) override;
  uint32_t GetRamAddress() const override { return value_.RamAddress; }
  TDriveValue* DriveValue() override { return &value_; }
  std::string DefValue;

 private:
  TDriveValue value_{0, false};
};

class TStringParameter final : public TGenericStrParameter {
 public:
  using TGenericStrParameter::TGenericStrParameter;
  const char* ClassName() const override { return "TStringParameter"; }
};

// What the text kinds (strings and text directories) share.
namespace paramtext {
// "MaxSize" of the description, at most 31.
size_t MaxSizeOf(const TSLNamedCollection& description);
// The current text; "Parameter not valid" before it was read.
std::string Current(const TParameter& parameter, const TDriveValue& value);
// The new text, as the drive can keep it: raises "Text is too long. The
// maximum is <n> characters" beyond MaxSize.
void SetNew(TDriveValue& value, std::string_view text);
}  // namespace paramtext
