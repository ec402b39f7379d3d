/*
 * Directory parameters, which group children in the parameter tree: the generic directory makes a
 * tree item and links child directories' items under its own. A caption directory holds a text
 * value read and written with the text talk patterns. Choice directories hold an integer word
 * their children read. The enum directory shows and takes its value as the caption of the child
 * whose ChildValue matches.
 */
#include "params/DirParameters.h"

#include "app/model/ModelItem.h"
#include "params/IntParameters.h"
#include "params/ParameterPatterns.h"
#include "params/StringParameters.h"
#include "platform/AsciiText.h"
#include "script/Composite.h"
#include "talk/TalkActor.h"

TGenericDirParameter::TGenericDirParameter(IParameterHost& host, const TSLNamedCollection& d) : TParameter(host, d) {
  // Only a described directory gets a tree item; the host-only constructor leaves item_ null.
  item_ = host.NewTreeItem(*this);
}

TGenericDirParameter::TGenericDirParameter(IParameterHost& host) : TParameter(host) {}

void TGenericDirParameter::AddChild(TParameter& child) {
  TParameter::AddChild(child);
  auto* directory = dynamic_cast<TGenericDirParameter*>(&child);
  // Only child directories with items are linked in the tree; every child joins the parameter
  // tree.
  if (item_ != nullptr && directory != nullptr && directory->item_ != nullptr) item_->AddChild(*directory->item_);
}

// --- CapDir.

TCapDirParameter::TCapDirParameter(IParameterHost& host, const TSLNamedCollection& d) : TGenericDirParameter(host, d) {
  value_.ReadKeys(d, false);
  UPID = value_.UPID;
  // The description's maximum size bounds read, write and default text.
  value_.MaxSize = paramtext::MaxSizeOf(d);
  DefValue = d.GetStringWithName("DefValue");
}

void TCapDirParameter::GetText(std::string& text, std::string& unitText, TUnitSystem) const {
  unitText.clear();
  text = GetString();
}

void TCapDirParameter::SetText(std::string_view text, TUnitSystem) { SetString(text); }

std::string TCapDirParameter::GetString() const { return paramtext::Current(*this, value_); }

void TCapDirParameter::SetString(std::string_view text) { paramtext::SetNew(value_, text); }

void TCapDirParameter::SetDefault(TUnitSystem) { value_.NewText = DefValue.substr(0, value_.MaxSize); }

bool TCapDirParameter::Read(TTalkActor& actor, const TParameterPatterns& patterns) {
  // Returns false without queuing anything when neither RAM nor ROM reads are allowed.
  if ((AddrUsage & (addrusage::kReadRam | addrusage::kReadRom)) == 0) return false;
  patterns.ReadText.Put(actor, value_.RomAddress, static_cast<uint32_t>(value_.MaxSize));
  return true;
}

void TCapDirParameter::ReadDone(TTalkActor& actor, const TParameterPatterns& patterns) {
  if (actor.GetError() != 0) return;
  // An actor error leaves the value as it was; Commit runs only when TakeAnswer accepts the
  // answer.
  if (value_.TakeAnswer(patterns.ReadText.Get(actor))) Commit();
}

bool TCapDirParameter::Write(TTalkActor& actor, const TParameterPatterns& patterns) {
  // Returns false without queuing anything when neither RAM nor ROM writes are allowed.
  if ((AddrUsage & (addrusage::kWriteRam | addrusage::kWriteRom)) == 0) return false;
  patterns.WriteText.Put(actor, value_.RomAddress, value_.NewText, static_cast<uint32_t>(value_.MaxSize));
  return true;
}

// --- Radio, check and bit choices.

TChoiceDirParameter::TChoiceDirParameter(IParameterHost& host, const TSLNamedCollection& d, bool bitAddresses)
    : TGenericDirParameter(host, d) {
  value_.ReadKeys(d, bitAddresses);
  UPID = value_.UPID;
  DefValue = d.GetIntegerWithName("DefValue");
}

void TChoiceDirParameter::GetText(std::string& text, std::string& unitText, TUnitSystem) const {
  unitText.clear();
  text = std::to_string(GetValue());
}

void TChoiceDirParameter::SetText(std::string_view text, TUnitSystem) {
  // Decimal or hex text, parsed as an unsigned 16-bit value.
  value_.New = inttext::ParseDecOrHex(text, intkinds::kUInt16);
}

void TChoiceDirParameter::SetDefault(TUnitSystem) { value_.New = DefValue; }

// --- Enum.

TEnumDir16Parameter::TEnumDir16Parameter(IParameterHost& host, const TSLNamedCollection& d) : TParameter(host, d) {
  value_.ReadKeys(d, false);
  UPID = value_.UPID;
  DefValue = d.GetIntegerWithName("DefValue");
}

void TEnumDir16Parameter::GetText(std::string& text, std::string& unitText, TUnitSystem) const {
  unitText.clear();
  const int64_t value = GetValue();
  // The first child whose ChildValue matches gives the caption; with no match the number itself is
  // shown.
  for (const TParameter* child = FirstChild; child != nullptr; child = child->NextSibling) {
    const auto* named = dynamic_cast<const TEnumChildParameter*>(child);
    if (named != nullptr && named->ChildValue == value) {
      text = named->Caption;
      return;
    }
  }
  text = std::to_string(value);
}

void TEnumDir16Parameter::SetText(std::string_view text, TUnitSystem) {
  // An exact caption wins; otherwise the first case-insensitive match, otherwise a number: with
  // children "Slow" 0 and "Fast" 1, text "FAST" sets 1 and text "7" sets 7.
  const TEnumChildParameter* loose = nullptr;
  for (const TParameter* child = FirstChild; child != nullptr; child = child->NextSibling) {
    const auto* named = dynamic_cast<const TEnumChildParameter*>(child);
    if (named == nullptr) continue;
    if (named->Caption == text) {
      value_.New = named->ChildValue;
      return;
    }
    if (loose == nullptr && platform::AsciiEquals(named->Caption, text)) loose = named;
  }
  value_.New = loose != nullptr ? loose->ChildValue : inttext::ParseDecOrHex(text, intkinds::kUInt16);
}

void TEnumDir16Parameter::SetDefault(TUnitSystem) { value_.New = DefValue; }

TEnumChildParameter::TEnumChildParameter(IParameterHost& host, const TSLNamedCollection& d)
    : TParameter(host, d), ChildValue(d.GetIntegerWithName("ChildValue")) {}

void TEnumChildParameter::GetText(std::string& text, std::string& unitText, TUnitSystem) const {
  unitText.clear();
  // The child's text is its caption.
  text = Caption;
}
