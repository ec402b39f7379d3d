/*
 * Handles text parameter values. The paramtext helpers return the current text after checking it
 * is valid, accept a new text only within MaxSize, and clamp the description's MaxSize to
 * kMaxString. TGenericStrParameter applies them to its own TDriveValue, reading CurrentText and
 * writing NewText.
 */
#include "params/StringParameters.h"

#include "script/Composite.h"

namespace paramtext {

std::string Current(const TParameter& parameter, const TDriveValue& value) {
  // A parameter that is not valid raises here before its text is returned.
  parameter.RequireValid();
  return value.CurrentText;
}

void SetNew(TDriveValue& value, std::string_view text) {
  // For example, with MaxSize 10, an 11-character text raises and NewText keeps its old value.
  if (text.size() > value.MaxSize)
    throw Exception("Text is too long. The maximum is " + std::to_string(value.MaxSize) + " characters");
  value.NewText = std::string(text);
}

size_t MaxSizeOf(const TSLNamedCollection& d) {
  const int64_t size = d.GetIntegerWithName("MaxSize");
  // A negative size or one above kMaxString becomes kMaxString; for example, -1 gives kMaxString
  // and 8 stays 8.
  return size < 0 || size > static_cast<int64_t>(TDriveValue::kMaxString) ? TDriveValue::kMaxString
                                                                           : static_cast<size_t>(size);
}

}  // namespace paramtext

TGenericStrParameter::TGenericStrParameter(IParameterHost& host, const TSLNamedCollection& d) : TParameter(host, d) {
  value_.ReadKeys(d, false);
  UPID = value_.UPID;
  value_.MaxSize = paramtext::MaxSizeOf(d);
  DefValue = d.GetStringWithName("DefValue");
}

void TGenericStrParameter::GetText(std::string& text, std::string& unitText, TUnitSystem) const {
  unitText.clear();
  text = GetString();
}

void TGenericStrParameter::SetText(std::string_view text, TUnitSystem) { SetString(text); }

std::string TGenericStrParameter::GetString() const { return paramtext::Current(*this, value_); }

void TGenericStrParameter::SetString(std::string_view text) { paramtext::SetNew(value_, text); }

// A default longer than MaxSize is cut to fit instead of raising.
void TGenericStrParameter::SetDefault(TUnitSystem) { value_.NewText = DefValue.substr(0, value_.MaxSize); }
