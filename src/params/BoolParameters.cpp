/*
 * Boolean parameters over drive values: the generic base turns SetVFlag names into visibility
 * flags and maps On/Off text onto GetBool and SetBool, which each subclass defines. Bool16 keeps
 * its own 16-bit word. Radio and check children read and change their parent directory's word
 * through ParentValue, which raises when the parent has no numeric value.
 */
#include "params/BoolParameters.h"

#include "params/VisibilityController.h"
#include "platform/AsciiText.h"
#include "script/Composite.h"
#include "script/SLArray.h"
#include "script/Scalars.h"
#include "script/ScriptErrors.h"

TGenericBoolParameter::TGenericBoolParameter(IParameterHost& host, const TSLNamedCollection& d) : TParameter(host, d) {
  // Without the key the parameter sets no flags.
  if (!d.NameExists("SetVFlag")) return;
  TSLObject* object = d.GetObjWithName("SetVFlag");
  auto* names = dynamic_cast<TSLArray*>(object);
  // A SetVFlag that is not an array raises an invalid cast, as does any entry in it that is not a
  // string.
  if (names == nullptr) slerrors::RaiseInvalidCast(ClassName(), "Create", "TSLArray", SLClassName(object));
  for (int i = 0; i < names->GetCount(); ++i) {
    auto* name = dynamic_cast<TSLString*>(names->GetObjAtIndex(i));
    if (name == nullptr)
      slerrors::RaiseInvalidCast(ClassName(), "Create", "TSLString", SLClassName(names->GetObjAtIndex(i)));
    setFlags_.push_back(&host.FindFlag(name->GetText()));
  }
  // The parameter is marked as driving visibility only when it names at least one flag.
  if (!setFlags_.empty()) StateFlags |= paramflags::kDrivesVisibility;
}

void TGenericBoolParameter::GetText(std::string& text, std::string& unitText, TUnitSystem) const {
  unitText.clear();
  text = GetBool() ? "On" : "Off";
}

void TGenericBoolParameter::SetText(std::string_view text, TUnitSystem) {
  using platform::AsciiEquals;
  if (AsciiEquals(text, "On") || AsciiEquals(text, "TRUE") || text == "1") {
    SetBool(true);
  } else if (AsciiEquals(text, "Off") || AsciiEquals(text, "FALSE") || text == "0") {
    SetBool(false);
  } else {
    // Any other text raises and leaves the value unchanged.
    throw Exception("invalid boolean parameter " + std::string(text));
  }
}

// --- Bool16.

TBool16Parameter::TBool16Parameter(IParameterHost& host, const TSLNamedCollection& d) : TGenericBoolParameter(host, d) {
  value_.ReadKeys(d, true);
  UPID = value_.UPID;
  DefValue = d.GetIntegerWithName("DefValue");
}

bool TBool16Parameter::GetBool() const {
  RequireValid();
  return value_.Current != 0;
}

// Only the value to write changes; GetBool keeps reporting Current.
void TBool16Parameter::SetBool(bool value) { value_.New = value ? 1 : 0; }

// Any nonzero default means true.
void TBool16Parameter::SetDefault(TUnitSystem) { value_.New = DefValue != 0 ? 1 : 0; }

// --- Children of choice directories.

TChoiceChildParameter::TChoiceChildParameter(IParameterHost& host, const TSLNamedCollection& d)
    : TGenericBoolParameter(host, d), ChildValue(d.GetIntegerWithName("ChildValue")) {}

TDriveValue& TChoiceChildParameter::ParentValue() const {
  TDriveValue* value = Parent != nullptr ? Parent->DriveValue() : nullptr;
  // A parent holding a string counts as no choice directory.
  if (value == nullptr || value->IsString())
    throw Exception(std::string(ClassName()) + ": parameter '" + Name + "' stands under no choice directory");
  return *value;
}

void TChoiceChildParameter::PrepareVisibility(bool online) {
  TParameter::PrepareVisibility(online);
  // The parent's word decides this child's flags, so it must always be read.
  if (Has(paramflags::kDrivesVisibility) && Parent != nullptr)
    Parent->Set(paramflags::kFixed | paramflags::kDrivesVisibility, true);
}

bool TRadioChildParameter::GetBool() const {
  RequireValid();
  return ParentValue().Current == ChildValue;
}

void TRadioChildParameter::SetBool(bool value) {
  if (value) ParentValue().New = ChildValue;
}

bool TCheckChildParameter::GetBool() const {
  RequireValid();
  return (ParentValue().Current & ChildValue) != 0;
}

void TCheckChildParameter::SetBool(bool value) {
  TDriveValue& parent = ParentValue();
  // Works on New, so several checks set before a write add up: New 0x05 with ChildValue 0x04 set
  // false gives 0x01; with ChildValue 0x02 set true it gives 0x07.
  parent.New = value ? (parent.New | ChildValue) : (parent.New & ~ChildValue);
}
