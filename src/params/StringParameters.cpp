#include "params/StringParameters.h"

#include "script/Composite.h"

namespace paramtext {

void CheckLength(std::string_view text, size_t maxSize) {
  if (text.size() > maxSize)
    throw Exception("Text is too long. The maximum is " + std::to_string(maxSize) + " characters");
}

size_t MaxSizeOf(const TSLNamedCollection& d) {
  const int64_t size = d.GetIntegerWithName("MaxSize");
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

std::string TGenericStrParameter::GetString() const {
  RequireValid();
  return value_.CurrentText;
}

void TGenericStrParameter::SetString(std::string_view text) {
  paramtext::CheckLength(text, value_.MaxSize);
  value_.NewText = std::string(text);
}

void TGenericStrParameter::SetDefault(TUnitSystem) { value_.NewText = DefValue.substr(0, value_.MaxSize); }
