/*
 * Converts integer drive variables between their little-endian bytes and display text in four
 * modes: SCALED, DEC, HEX and BIN. It also keeps their scale, offset, unit and mode as editable
 * properties and saved keys. TIntKind supplies the width (Size), the range and FromPattern.
 * TFloat32VarItem reuses the integer path but reads SCALED as the drive's float word. Bad text
 * raises EConvertError, or Exception with messages naming the class.
 */
#include "variables/IntVarItems.h"

#include <cmath>
#include <cstdio>

#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/NumberText.h"
#include "script/SLDictionary.h"
#include "script/ScriptErrors.h"
#include "variables/DriveFloat.h"

namespace {

constexpr const char* kTooLong = "Data length to big for this data type";

[[noreturn]] void NotAnInteger(const std::string& text) {
  throw EConvertError("'" + text + "' is not a valid integer value");
}

double ParseFloat(const std::string& text) {
  const sltext::RealParse parsed = sltext::ParseReal(text);
  if (parsed.status == sltext::ParseStatus::kInvalid)
    throw EConvertError("'" + text + "' is not a valid floating point value");
  // Out of range is too big for every kind; the callers check their range.
  return parsed.status == sltext::ParseStatus::kOk ? parsed.value : HUGE_VAL;
}

}  // namespace

const TIntKind* IntKindOfTypeCode(uint8_t typeCode) {
  // In type-code order: SInt16, UInt16, SInt32, UInt32, SInt48, UInt48.
  static constexpr const TIntKind* kKinds[] = {&varkinds::SInt16::kKind, &varkinds::UInt16::kKind,
                                               &varkinds::SInt32::kKind, &varkinds::UInt32::kKind,
                                               &varkinds::SInt48::kKind, &varkinds::UInt48::kKind};
  // Only type codes 1 to 6 map to a kind: 3 gives SInt32, while 0 or 7 gives nullptr.
  return typeCode >= 1 && typeCode <= 6 ? kKinds[typeCode - 1] : nullptr;
}

TIntVarItem::TIntVarItem(const TVarClass& varClass, IVariableOwner& owner, bool userDefined, TDirItem* dir,
                         TIntKind kind)
    : TVarItem(varClass, owner, userDefined, dir), kind_(kind) {}

int64_t TIntVarItem::Raw(const std::string& data) const {
  uint64_t pattern = 0;
  // Builds the pattern from the last byte down, so data[0] ends up in the low byte: the bytes
  // 0x34, 0x12 give 0x1234 before FromPattern.
  for (size_t i = data.size(); i-- > 0;) pattern = (pattern << 8) | static_cast<uint8_t>(data[i]);
  return kind_.FromPattern(pattern);
}

std::string TIntVarItem::Bytes(int64_t raw) const {
  std::string bytes(kind_.Size, '\0');
  // Writes Size bytes, low byte first. A negative raw keeps its two's-complement low bytes, so -1
  // in two bytes becomes 0xFF, 0xFF.
  for (size_t i = 0; i < kind_.Size; ++i) bytes[i] = static_cast<char>((static_cast<uint64_t>(raw) >> (8 * i)) & 0xFF);
  return bytes;
}

void TIntVarItem::TooBig() const {
  throw Exception(std::string(ClassName()) + ".DefaultDispStrToInt: value too big");
}

void TIntVarItem::TooSmall() const {
  throw Exception(std::string(ClassName()) + ".DefaultDispStrToInt: value too small");
}

std::string TIntVarItem::DataToDispStr(const std::string& data) const {
  const int64_t raw = Raw(data);
  // The mode is compared exactly because SetDisplayMode stores only the uppercase spellings.
  if (displayMode_ == "HEX") return inttext::Hex(raw, kind_);
  if (displayMode_ == "BIN") return inttext::Bin(raw, kind_);
  if (displayMode_ == "DEC") return inttext::Dec(raw);
  char buffer[64];
  // Any other mode is SCALED: raw 150 with scale 0.1 and offset 0 shows "15.00", followed by a
  // space and the unit when there is one.
  std::snprintf(buffer, sizeof buffer, "%0.2f", static_cast<double>(raw) * EffectiveScale() + EffectiveOffset());
  std::string text = buffer;
  const std::string unit = EffectiveUnit();
  if (!unit.empty()) text += " " + unit;
  return text;
}

int64_t TIntVarItem::ParseRaw(const std::string& text, int64_t min, int64_t max) const {
  // HEX and BIN texts in the kind's width are its bit pattern: a signed
  // kind takes back the "$FFFF" it shows for -1.
  if (displayMode_ == "BIN") {
    // A BIN text has at most one digit per bit, which is 16 for a two-byte kind.
    if (text.size() > kind_.Size * 8) throw Exception(kTooLong);
    return inttext::ParseBin(text, kind_);
  }
  if (displayMode_ == "HEX" && !text.empty() && text.front() == '$') {
    // The '$' adds one character, so a two-byte kind takes up to "$FFFF".
    if (text.size() > kind_.Size * 2 + 1) throw Exception(kTooLong);
    return inttext::ParseDecOrHex(text, kind_);
  }
  const sltext::IntegerParse parsed = sltext::ParseInteger(text);
  if (parsed.status == sltext::ParseStatus::kInvalid) NotAnInteger(text);
  // The sign of the text picks the message, since the parse gives no value here.
  if (parsed.status == sltext::ParseStatus::kOutOfRange) {
    if (!text.empty() && text.front() == '-') TooSmall();
    TooBig();
  }
  if (parsed.value > max) TooBig();
  if (parsed.value < min) TooSmall();
  return parsed.value;
}

std::string TIntVarItem::DispStrToData(const std::string& text) const {
  if (displayMode_ != "SCALED") return Bytes(ParseRaw(text, kind_.Min(), kind_.Max()));
  const double scale = EffectiveScale();
  // The value is taken back through offset and scale and rounded: "15.04" with scale 0.1 and
  // offset 0 gives 150.4 and then 150.
  const double raw = std::nearbyint((ParseFloat(text) - EffectiveOffset()) / scale);
  // Compared before narrowing, NaN (scale 0) included.
  if (std::isnan(raw)) throw Exception(std::string(ClassName()) + ".DefaultDispStrToInt: invalid value");
  // A scale of 0 with a text other than the offset gives ±infinity, which these range checks
  // reject.
  if (raw > static_cast<double>(kind_.Max())) TooBig();
  if (raw < static_cast<double>(kind_.Min())) TooSmall();
  return Bytes(static_cast<int64_t>(raw));
}

void TIntVarItem::SetDisplayMode(const std::string& mode) {
  // Matches in any case and stores the listed spelling, so "hex" becomes "HEX". Anything else
  // raises and leaves the mode unchanged.
  for (const char* known : {"SCALED", "DEC", "HEX", "BIN"})
    if (platform::AsciiEquals(mode, known)) {
      displayMode_ = known;
      return;
    }
  throw Exception("invalid display mode '" + mode + "'");
}

void TIntVarItem::AddProperties(TPropertyList& list) {
  // Offset, Scale and UnitStr are read-only unless the variable is user-defined, while DisplayMode
  // stays editable. Every setter runs under Locked.
  auto& offset = list.Add<TDoubleProperty>("Offset");
  offset.Id = piOffset;
  offset.ReadOnly = !UserDefined();
  offset.Get = [this](int32_t) { return Offset; };
  offset.Set = [this](int32_t, const double& value) { Locked([&] { Offset = value; }); };
  auto& scale = list.Add<TDoubleProperty>("Scale");
  scale.Id = piScale;
  scale.ReadOnly = !UserDefined();
  scale.Get = [this](int32_t) { return Scale; };
  scale.Set = [this](int32_t, const double& value) { Locked([&] { Scale = value; }); };
  auto& unit = list.Add<TStringProperty>("UnitStr");
  unit.Id = piUnitStr;
  unit.ReadOnly = !UserDefined();
  unit.Get = [this](int32_t) { return UnitStr; };
  unit.Set = [this](int32_t, const std::string& text) { Locked([&] { UnitStr = text; }); };
  auto& mode = list.Add<TStringProperty>("DisplayMode");
  mode.Id = piDisplayMode;
  mode.EditorKind = TPropertyItem::kCombo;
  mode.ComboItems = kModes;
  mode.Get = [this](int32_t) { return displayMode_; };
  mode.Set = [this](int32_t, const std::string& text) { Locked([&] { SetDisplayMode(text); }); };
}

void TIntVarItem::SaveKeys(TSLDictionary& record) const {
  record.SetRealWithName("Scale", Scale);
  record.SetRealWithName("Offset", Offset);
  record.SetStringWithName("UnitStr", UnitStr);
  record.SetStringWithName("DisplayMode", displayMode_);
}

void TIntVarItem::LoadKeys(const TSLNamedCollection& record) {
  // Missing keys keep the current values. DisplayMode goes through SetDisplayMode, so an unknown
  // mode raises.
  if (record.NameExists("Scale")) Scale = record.GetNumberWithName("Scale");
  if (record.NameExists("Offset")) Offset = record.GetNumberWithName("Offset");
  if (record.NameExists("UnitStr")) UnitStr = record.GetStringWithName("UnitStr");
  if (record.NameExists("DisplayMode")) SetDisplayMode(record.GetStringWithName("DisplayMode"));
}

// --- Float32.

std::string TFloat32VarItem::DataToDispStr(const std::string& data) const {
  // Outside SCALED the word is handled as an integer, and HEX and BIN come from the base class.
  if (DisplayMode() != "SCALED") {
    // DEC shows the word signed.
    if (DisplayMode() == "DEC") return inttext::Dec(SignExtend(static_cast<uint64_t>(Raw(data)), 4, true));
    return TIntVarItem::DataToDispStr(data);
  }
  const double value = drivefloat::Decode(static_cast<uint32_t>(Raw(data)));
  // Zero is shown as "0.0", and every word whose mantissa top bit is clear decodes to it.
  return value == 0.0 ? std::string("0.0") : sltext::FormatGeneral(value);
}

std::string TFloat32VarItem::DispStrToData(const std::string& text) const {
  // The word as a signed or unsigned 32-bit number: DEC shows it signed.
  if (DisplayMode() != "SCALED") return Bytes(ParseRaw(text, INT32_MIN, UINT32_MAX));
  uint32_t word = 0;
  // ParseFloat turns an out-of-range text into HUGE_VAL. Encode reports that as not finite, so it
  // ends in TooBig, like infinity and NaN.
  switch (drivefloat::Encode(ParseFloat(text), word)) {
    case drivefloat::TEncodeResult::kOk:
      return Bytes(word);
    case drivefloat::TEncodeResult::kTooSmall:
      // A non-zero magnitude below 2^-128 reports too small, while zero itself encodes.
      TooSmall();
    case drivefloat::TEncodeResult::kTooBig:
    case drivefloat::TEncodeResult::kNotFinite:
      break;
  }
  TooBig();
}
