/*
 * Saves each settings struct into a new script dictionary and loads it back key by key, so a
 * partial record changes only the fields whose keys it holds. Loading goes through IfPresent,
 * which skips absent keys and puts the key's name in front of a std::exception's message;
 * LoadArray adds the entry index in the same way. Enumerations are written as names but read back
 * from either a name or a number. TChannelSettings and TTriggerSettings write their own flags and
 * the shared TVarSource keys into one flat dictionary.
 */
#include "scope/OsciSettings.h"

#include <exception>

#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/SLArray.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"

namespace {

// A name's position is its enum value: TrigCondText indexes this table by TTrigCond and EnumOf
// returns the matching index, so the order must stay tcNone 0 to tcTrigAOrB 4.
constexpr const char* kTrigConds[] = {"None", "TrigA", "TrigB", "TrigAAndB", "TrigAOrB"};
// Indexed by TAcqMode: amSingleShot 0, amContinuous 1.
constexpr const char* kAcqModes[] = {"SingleShot", "Continuous"};

// Each loader takes a key only when it is there; a value of the wrong kind
// is reported with its key.
template <class Read>
void IfPresent(const TSLNamedCollection& record, const char* key, Read read) {
  // An absent key leaves the field as it was before Load.
  if (!record.NameExists(key)) return;
  // Only std::exception is caught; it is raised again as Exception with the key quoted in front,
  // e.g. "\"RecTime\": <message>". Other exception types pass through unchanged.
  try {
    read(key);
  } catch (const std::exception& e) {
    throw Exception(std::string("\"") + key + "\": " + e.what());
  }
}

// A saved enumeration: its name (any case) or its number.
template <size_t N>
int EnumOf(const TSLNamedCollection& record, const char* key, const char* const (&names)[N], const char* what) {
  TSLObject* entry = record.GetObjWithName(key);
  // A stored integer is taken as the enum value itself, checked only against the table's size.
  if (auto* number = dynamic_cast<TSLLongint*>(entry)) {
    const int64_t value = number->GetInteger();
    // With kTrigConds (N = 5), 4 gives tcTrigAOrB, while 5 or -1 raises "invalid trigger condition
    // '5'" (or '-1').
    if (value >= 0 && value < static_cast<int64_t>(N)) return static_cast<int>(value);
    throw Exception(std::string("invalid ") + what + " '" + std::to_string(value) + "'");
  }
  // Any entry that is not a TSLLongint is read as a string and compared with each name through
  // platform::AsciiEquals.
  const std::string text = record.GetStringWithName(key);
  for (size_t i = 0; i < N; ++i)
    if (platform::AsciiEquals(text, names[i])) return static_cast<int>(i);
  throw Exception(std::string("invalid ") + what + " '" + text + "'");
}

// Replaces the whole vector when the key is there: the array's length sets the count, and each
// entry starts from Entry{} before its Load, so no entry keeps values from the vector's old
// contents. An absent key keeps the old vector.
template <class Entry>
void LoadArray(const TSLNamedCollection& record, const char* key, std::vector<Entry>& entries) {
  if (!record.NameExists(key)) return;
  auto* array = dynamic_cast<TSLArray*>(record.GetObjWithName(key));
  if (array == nullptr) throw Exception(std::string("\"") + key + "\" is not an array");
  entries.assign(static_cast<size_t>(array->GetCount()), Entry{});
  for (int i = 0; i < array->GetCount(); ++i) {
    auto* entry = dynamic_cast<TSLDictionary*>(array->GetObjAtIndex(i));
    // Built before the dictionary check so that both kinds of failure name the same position, e.g.
    // "\"Triggers\" entry 1 is not a dictionary".
    const std::string where = std::string("\"") + key + "\" entry " + std::to_string(i);
    if (entry == nullptr) throw Exception(where + " is not a dictionary");
    try {
      entries[static_cast<size_t>(i)].Load(*entry);
    } catch (const std::exception& e) {
      throw Exception(where + ": " + e.what());
    }
  }
}

// Entries are appended in vector order, so entry i in the file is entry i again on load.
template <class Entry>
void SaveArray(TSLDictionary& record, const char* key, const std::vector<Entry>& entries) {
  auto* array = new TSLArray(false);
  // The array is attached to the record first and filled afterwards; each entry's Save builds a
  // fresh dictionary that is inserted at the end.
  record.SetObjWithName(key, array);
  for (const Entry& entry : entries) array->InsObjAtIndex(array->GetCount(), entry.Save().get());
}

}  // namespace

// Values above tcTrigAOrB fall back to index 0, "None", so the lookup stays inside the table.
std::string TrigCondText(TTrigCond condition) { return kTrigConds[condition <= tcTrigAOrB ? condition : 0]; }

std::string TrigCondCaption(TTrigCond condition) {
  // Same order as kTrigConds, so a condition's caption and its saved name share an index.
  static const char* const captions[] = {"None", "A", "B", "A and B", "A or B"};
  return captions[condition <= tcTrigAOrB ? condition : 0];
}

TTrigCond TrigCondOf(const std::string& text) {
  // Unlike EnumOf, this accepts only names, never numbers.
  for (size_t i = 0; i < std::size(kTrigConds); ++i)
    if (platform::AsciiEquals(text, kTrigConds[i])) return static_cast<TTrigCond>(i);
  throw Exception("invalid trigger condition '" + text + "'");
}

// Any mode other than amContinuous is written as "SingleShot".
std::string AcqModeText(TAcqMode mode) { return kAcqModes[mode == amContinuous ? 1 : 0]; }

TAcqMode AcqModeOf(const std::string& text) {
  for (size_t i = 0; i < std::size(kAcqModes); ++i)
    if (platform::AsciiEquals(text, kAcqModes[i])) return static_cast<TAcqMode>(i);
  throw Exception("invalid acquisition mode '" + text + "'");
}

// --- Sources, channels, triggers.

void TVarSource::Save(TSLDictionary& record) const {
  // Save writes all nine keys every time, while Load accepts any subset of them.
  record.SetStringWithName("DirName", DirName);
  record.SetStringWithName("VarName", VarName);
  record.SetIntegerWithName("VarRamAddr", VarRamAddr);
  record.SetRealWithName("VarScale", VarScale);
  record.SetRealWithName("VarOffset", VarOffset);
  record.SetStringWithName("VarUnit", VarUnit);
  record.SetIntegerWithName("VarType", VarType);
  record.SetIntegerWithName("BitValue", BitValue);
  record.SetIntegerWithName("VarSize", VarSize);
}

void TVarSource::Load(const TSLNamedCollection& r) {
  IfPresent(r, "DirName", [&](const char* k) { DirName = r.GetStringWithName(k); });
  IfPresent(r, "VarName", [&](const char* k) { VarName = r.GetStringWithName(k); });
  IfPresent(r, "VarRamAddr", [&](const char* k) { VarRamAddr = static_cast<uint32_t>(r.GetIntegerWithName(k)); });
  IfPresent(r, "VarScale", [&](const char* k) { VarScale = r.GetNumberWithName(k); });
  IfPresent(r, "VarOffset", [&](const char* k) { VarOffset = r.GetNumberWithName(k); });
  IfPresent(r, "VarUnit", [&](const char* k) { VarUnit = r.GetStringWithName(k); });
  IfPresent(r, "VarType", [&](const char* k) { VarType = static_cast<uint8_t>(r.GetIntegerWithName(k)); });
  IfPresent(r, "BitValue", [&](const char* k) { BitValue = static_cast<uint8_t>(r.GetIntegerWithName(k)); });
  IfPresent(r, "VarSize", [&](const char* k) { VarSize = static_cast<uint8_t>(r.GetIntegerWithName(k)); });
}

TSLRef<TSLDictionary> TChannelSettings::Save() const {
  TSLRef<TSLDictionary> record(new TSLDictionary(false));
  record->SetBooleanWithName("ChannelOn", ChannelOn);
  record->SetBooleanWithName("Enabled", Enabled);
  // The source keys go into the same dictionary as the channel flags, not into a nested record.
  TVarSource::Save(*record);
  return record;
}

void TChannelSettings::Load(const TSLNamedCollection& r) {
  // "Visible" is read before "ChannelOn", so when a record has both keys, "ChannelOn" wins.
  IfPresent(r, "Visible", [&](const char* k) { ChannelOn = r.GetBooleanWithName(k); });
  IfPresent(r, "ChannelOn", [&](const char* k) { ChannelOn = r.GetBooleanWithName(k); });
  IfPresent(r, "Enabled", [&](const char* k) { Enabled = r.GetBooleanWithName(k); });
  TVarSource::Load(r);
}

TSLRef<TSLDictionary> TTriggerSettings::Save() const {
  TSLRef<TSLDictionary> record(new TSLDictionary(false));
  record->SetBooleanWithName("TriggerOn", TriggerOn);
  TVarSource::Save(*record);
  record->SetRealWithName("Level", Level);
  record->SetIntegerWithName("TrigEvent", TrigEvent);
  return record;
}

void TTriggerSettings::Load(const TSLNamedCollection& r) {
  IfPresent(r, "TriggerOn", [&](const char* k) { TriggerOn = r.GetBooleanWithName(k); });
  TVarSource::Load(r);
  IfPresent(r, "Level", [&](const char* k) { Level = r.GetNumberWithName(k); });
  // The stored integer is narrowed to uint8_t.
  IfPresent(r, "TrigEvent", [&](const char* k) { TrigEvent = static_cast<uint8_t>(r.GetIntegerWithName(k)); });
}

// --- General settings.

TSLRef<TSLDictionary> TGeneralSettings::Save() const {
  // Name, MaxSamples, Divider and SamplePeriodDispUnit are not written, so a later Load leaves
  // them as they were.
  TSLRef<TSLDictionary> record(new TSLDictionary(false));
  record->SetRealWithName("RecTime", RecTime);
  record->SetStringWithName("RecTimeDispUnit", RecTimeDispUnit);
  // AcqMode and TrigCond are saved as names; on load EnumOf also takes their numbers.
  record->SetStringWithName("AcqMode", AcqModeText(AcqMode));
  record->SetBooleanWithName("ShowResult", ShowResult);
  record->SetIntegerWithName("NrOfSamples", NrOfSamples);
  record->SetRealWithName("IncrTime", IncrTime);
  record->SetBooleanWithName("Pretrigger", Pretrigger);
  record->SetIntegerWithName("PretValue", PretValue);
  record->SetBooleanWithName("Delay", Delay);
  record->SetRealWithName("DelValue", DelValue);
  record->SetStringWithName("DelTimeDispUnit", DelTimeDispUnit);
  record->SetStringWithName("TrigCond", TrigCondText(TrigCond));
  SaveArray(*record, "Channels", Channels);
  SaveArray(*record, "Triggers", Triggers);
  return record;
}

void TGeneralSettings::Load(const TSLNamedCollection& r) {
  IfPresent(r, "RecTime", [&](const char* k) { RecTime = r.GetNumberWithName(k); });
  IfPresent(r, "RecTimeDispUnit", [&](const char* k) { RecTimeDispUnit = r.GetStringWithName(k); });
  IfPresent(r, "AcqMode", [&](const char* k) { AcqMode = static_cast<TAcqMode>(EnumOf(r, k, kAcqModes, "acquisition mode")); });
  IfPresent(r, "ShowResult", [&](const char* k) { ShowResult = r.GetBooleanWithName(k); });
  IfPresent(r, "NrOfSamples", [&](const char* k) { NrOfSamples = static_cast<int32_t>(r.GetIntegerWithName(k)); });
  IfPresent(r, "IncrTime", [&](const char* k) { IncrTime = r.GetNumberWithName(k); });
  IfPresent(r, "Pretrigger", [&](const char* k) { Pretrigger = r.GetBooleanWithName(k); });
  IfPresent(r, "PretValue", [&](const char* k) { PretValue = static_cast<int32_t>(r.GetIntegerWithName(k)); });
  IfPresent(r, "Delay", [&](const char* k) { Delay = r.GetBooleanWithName(k); });
  IfPresent(r, "DelValue", [&](const char* k) { DelValue = r.GetNumberWithName(k); });
  IfPresent(r, "DelTimeDispUnit", [&](const char* k) { DelTimeDispUnit = r.GetStringWithName(k); });
  IfPresent(r, "TrigCond", [&](const char* k) { TrigCond = static_cast<TTrigCond>(EnumOf(r, k, kTrigConds, "trigger condition")); });
  // When "Channels" or "Triggers" is present it replaces the whole vector; when absent, the
  // vectors stay as they were.
  LoadArray(r, "Channels", Channels);
  LoadArray(r, "Triggers", Triggers);
}

// --- Display.

TSLRef<TSLDictionary> TAxisDisplayInfo::Save() const {
  TSLRef<TSLDictionary> record(new TSLDictionary(false));
  record->SetBooleanWithName("Visible", Visible);
  record->SetIntegerWithName("Color", Color);
  record->SetRealWithName("DivWidth", DivWidth);
  record->SetRealWithName("Offset", Offset);
  record->SetStringWithName("DispUnit", DispUnit);
  return record;
}

void TAxisDisplayInfo::Load(const TSLNamedCollection& r) {
  IfPresent(r, "Visible", [&](const char* k) { Visible = r.GetBooleanWithName(k); });
  IfPresent(r, "Color", [&](const char* k) { Color = r.GetIntegerWithName(k); });
  IfPresent(r, "DivWidth", [&](const char* k) { DivWidth = r.GetNumberWithName(k); });
  IfPresent(r, "Offset", [&](const char* k) { Offset = r.GetNumberWithName(k); });
  IfPresent(r, "DispUnit", [&](const char* k) { DispUnit = r.GetStringWithName(k); });
}

TSLRef<TSLDictionary> TDisplaySettings::Save() const {
  TSLRef<TSLDictionary> record(new TSLDictionary(false));
  // The X axis is a nested dictionary, and the four channel axes follow as the array
  // "DisplayInfoArr" in Y1 to Y4 order.
  record->SetObjWithName("AxisXInfo", AxisX.Save().get());
  auto* array = new TSLArray(false);
  record->SetObjWithName("DisplayInfoArr", array);
  for (const TAxisDisplayInfo& info : Channels) array->InsObjAtIndex(array->GetCount(), info.Save().get());
  return record;
}

void TDisplaySettings::Load(const TSLNamedCollection& r) {
  IfPresent(r, "AxisXInfo", [&](const char* k) {
    auto* axis = dynamic_cast<TSLDictionary*>(r.GetObjWithName(k));
    // A missing "AxisXInfo" key leaves AxisX unchanged; a present one updates only the keys it
    // holds.
    if (axis == nullptr) throw Exception("\"AxisXInfo\" is not a dictionary");
    AxisX.Load(*axis);
  });
  // The channel axes are read into a separate vector and then copied, so the fixed array always
  // gets four values. For example, two entries set Y1 and Y2 and reset Y3 and Y4 to
  // TAxisDisplayInfo{}, six entries drop the last two, and a missing key resets all four. Unlike
  // AxisX, channel axes never keep earlier values.
  std::vector<TAxisDisplayInfo> infos;
  LoadArray(r, "DisplayInfoArr", infos);
  for (size_t i = 0; i < Channels.size(); ++i) Channels[i] = i < infos.size() ? infos[i] : TAxisDisplayInfo{};
}
