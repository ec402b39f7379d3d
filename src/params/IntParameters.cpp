/*
 * Implements the integer parameters. The constructor reads the UPID, addresses, unit and limits
 * from the description. GetText and the limit texts format through Format. SetText parses by
 * display mode, checks the kind's range, and hands the value to CheckAndSet, which checks the
 * description's limits and stores only New. TParameter::Commit later moves New into the Current
 * that GetText and GetScaledValue show.
 */
#include "params/IntParameters.h"

#include <cmath>

#include "script/Composite.h"
#include "script/NumberText.h"
#include "script/ScriptErrors.h"
#include "units/DeviceUnit.h"

namespace intkinds {
// Each kind gives the name used in the out-of-range message, its width in bytes and its
// signedness.
const TIntKind kUInt16{"UInt16", 2, false};
const TIntKind kSInt16{"SInt16", 2, true};
const TIntKind kUInt32{"UInt32", 4, false};
const TIntKind kSInt32{"SInt32", 4, true};
const TIntKind kUInt48{"UInt48", 6, false};
const TIntKind kSInt48{"SInt48", 6, true};
}  // namespace intkinds

namespace {

enum class TMode { kScaled, kHex, kDec, kBin };

// Any mode other than HEX, DEC or BIN, including an empty one, selects the scaled form.
TMode ModeOf(const std::string& displayMode) {
  if (displayMode == "HEX") return TMode::kHex;
  if (displayMode == "DEC") return TMode::kDec;
  if (displayMode == "BIN") return TMode::kBin;
  return TMode::kScaled;
}

}  // namespace

TGenericIntParameter::TGenericIntParameter(IParameterHost& host, const TSLNamedCollection& d, const TIntKind& kind)
    : TParameter(host, d), kind_(kind), value_(kind.Size, kind.Signed) {
  value_.ReadKeys(d, false);
  UPID = value_.UPID;
  UUID = d.GetIntegerWithName("UUID");
  // Format, ParseScaled and GetUnit each treat a null unit as plain decimal with no unit text.
  unit_ = host.FindUnit(UUID);
  MinValue = d.GetIntegerWithName("MinValue");
  MaxValue = d.GetIntegerWithName("MaxValue");
  DefValue = d.GetIntegerWithName("DefValue");
}

void TGenericIntParameter::Format(int64_t value, bool scaledOnly, std::string& text, std::string& unitText,
                                  TUnitSystem system) const {
  unitText.clear();
  // The limit texts of the 48-bit kinds pass scaledOnly, so they ignore HEX, DEC and BIN.
  switch (scaledOnly ? TMode::kScaled : ModeOf(DisplayMode)) {
    case TMode::kHex:
      text = inttext::Hex(value, kind_);
      break;
    case TMode::kDec:
      text = inttext::Dec(value);
      break;
    case TMode::kBin:
      text = inttext::Bin(value, kind_);
      break;
    case TMode::kScaled:
      if (unit_ == nullptr) {
        text = inttext::Dec(value);
      } else {
        text = unit_->ToText(system, value);
        unitText = unit_->GetCaption(system).substr(0, kMaxUnitText);
      }
      break;
  }
  // The unit text was already cut to kMaxUnitText, and here the value text is cut to kMaxText.
  if (text.size() > kMaxText) text.resize(kMaxText);
}

void TGenericIntParameter::GetText(std::string& text, std::string& unitText, TUnitSystem system) const {
  RequireValid();
  Format(value_.Current, false, text, unitText, system);
}

int64_t TGenericIntParameter::ParseScaled(std::string_view text, TUnitSystem system) const {
  const sltext::RealParse parsed = sltext::ParseReal(text);
  // A real beyond the parser's range reports the kind's error rather than a convert error.
  if (parsed.status == sltext::ParseStatus::kOutOfRange) kind_.OutOfRange();
  if (parsed.status != sltext::ParseStatus::kOk)
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  if (unit_ == nullptr) {
    // Without a unit, the number is rounded by the current rounding mode, by default to even, so
    // "2.5" gives 2. The rounded value must fit int64_t before it is cast.
    const double rounded = std::nearbyint(parsed.value);
    if (!sltext::InInt64Range(rounded)) kind_.OutOfRange();
    return static_cast<int64_t>(rounded);
  }
  try {
    return unit_->FromReal(system, parsed.value);
  } catch (const EConvertError&) {
    // A unit of scale 0 or a value beyond any integer: no raw value fits.
    kind_.OutOfRange();
  }
}

void TGenericIntParameter::SetText(std::string_view text, TUnitSystem system) {
  int64_t value = 0;
  switch (ModeOf(DisplayMode)) {
    case TMode::kScaled:
      value = ParseScaled(text, system);
      break;
    case TMode::kBin:
      value = inttext::ParseBin(text, kind_);
      break;
    // DEC and HEX share one parser, so either mode accepts both a decimal text and a "$"
    // hexadecimal text.
    default:
      value = inttext::ParseDecOrHex(text, kind_);
      break;
  }
  // The kind's range is checked before the description's limits, so "70000" for UInt16 raises
  // "Value out of range of UInt16 type!" rather than the maximum message.
  if (!kind_.Fits(value)) kind_.OutOfRange();
  CheckAndSet(system, value);
}

void TGenericIntParameter::CheckAndSet(TUnitSystem system, int64_t value) {
  std::string text, unitText;
  // Each message shows the limit formatted by GetMinText or GetMaxText, followed by its unit text.
  if (value < MinValue) {
    GetMinText(text, unitText, system);
    throw EParameterMinValueError("Value is too small. The minimum is " + text + " " + unitText);
  }
  if (value > MaxValue) {
    GetMaxText(text, unitText, system);
    throw EParameterMaxValueError("Value is too big. The maximum is " + text + " " + unitText);
  }
  // Only New changes; Current keeps its value until a commit.
  value_.New = value;
}

double TGenericIntParameter::GetScaledValue(TUnitSystem system) const {
  RequireValid();
  return unit_ == nullptr ? static_cast<double>(value_.Current) : unit_->ToReal(system, value_.Current);
}

// The default bypasses the MinValue and MaxValue checks of CheckAndSet.
void TGenericIntParameter::SetDefault(TUnitSystem) { value_.New = DefValue; }

void TGenericIntParameter::GetUnit(double& factor, std::string& unitName, TUnitSystem system) const {
  if (unit_ == nullptr) {
    TParameter::GetUnit(factor, unitName, system);
    return;
  }
  const TUnitInfo info = unit_->GetUnitInfo(system);
  factor = info.Scale;
  unitName = info.Caption;
}

void TGenericIntParameter::GetDefaultText(std::string& text, std::string& unitText, TUnitSystem system) const {
  // Size 6 is the 48-bit kind, whose default text is always scaled.
  Format(DefValue, kind_.Size == 6, text, unitText, system);
}

void TGenericIntParameter::GetMinText(std::string& text, std::string& unitText, TUnitSystem system) const {
  Format(MinValue, kind_.Size == 6, text, unitText, system);
}

void TGenericIntParameter::GetMaxText(std::string& text, std::string& unitText, TUnitSystem system) const {
  Format(MaxValue, kind_.Size == 6, text, unitText, system);
}
