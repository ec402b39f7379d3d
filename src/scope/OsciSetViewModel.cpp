/*
 * Backs the dialog that edits a recording setting: it works on its own copies of the general and
 * display settings and answers each control's read and write. Text fields go through Text and
 * SetText: timing fields up to ekDelValue go to the timing editor, trigger levels and axis fields
 * are handled here, and a refusal text goes to OnError through Refuse. Channels and triggers take
 * their variable from a named section; the section shown for each source is kept apart from the
 * source's own DirName until a variable is chosen. Every change calls OnChanged, and Accept sets
 * accepted_ only when the checks of every page present pass.
 */
#include "scope/OsciSetViewModel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "scope/OsciNumberText.h"
#include "scope/RecorderCommands.h"
#include "scope/TriggerEvents.h"
#include "script/NumberText.h"

namespace {

// Which triggers each condition turns on (A, B).
constexpr bool kUses[5][2] = {{false, false}, {true, false}, {false, true}, {true, true}, {true, true}};
// Returned by reference for lookups out of range, so callers always get a string.
const std::string kNone;

}  // namespace

TOsciSetViewModel::TOsciSetViewModel(const TGeneralSettings& general, const TDisplaySettings& display, uint8_t pages,
                                     std::vector<TVarSection> sections, const TBaseUnit* time)
    : general_(general), display_(display), pages_(pages), sections_(std::move(sections)), timing_(general_, time) {
  // The stored axis unit is replaced by the name of the unit UnitNamed resolves it to, so later
  // lookups use a name the timing editor knows.
  display_.AxisX.DispUnit = timing_.UnitNamed(display_.AxisX.DispUnit).Name();
  for (int c = 0; c < kChannelGroups; ++c)
    if (c < static_cast<int>(general_.Channels.size())) channelSections_[c] = general_.Channels[c].DirName;
  for (int t = 0; t < kTriggerGroups; ++t)
    if (t < static_cast<int>(general_.Triggers.size())) triggerSections_[t] = general_.Triggers[t].DirName;
}

// Titles come in the fixed order General, Trigger, Advanced, Display, one for each page whose bit
// is in pages_.
std::vector<std::string> TOsciSetViewModel::PageTitles() const {
  std::vector<std::string> titles;
  for (const auto& [page, title] : {std::pair{opGeneral, "General"}, std::pair{opTrigger, "Trigger"},
                                    std::pair{opAdvanced, "Advanced"}, std::pair{opDisplay, "Display"}})
    if ((pages_ & page) != 0) titles.emplace_back(title);
  return titles;
}

void TOsciSetViewModel::Changed() {
  if (OnChanged) OnChanged();
}

// Changed is still called so views reread the kept values; returning false lets callers return the
// call directly.
bool TOsciSetViewModel::Refuse(const std::string& text) {
  if (OnError) OnError(text);
  Changed();
  return false;
}

// --- Text fields.

std::string TOsciSetViewModel::Text(TEditKind kind, int index) const {
  // Kinds up to ekDelValue share their numbers with the timing editor's fields.
  if (kind <= ekDelValue) return timing_.Text(static_cast<TOsciTimingEditor::TField>(kind));
  if (kind == ekLevel) {
    if (index < 0 || index >= static_cast<int>(general_.Triggers.size())) return {};
    const TTriggerSettings& trigger = general_.Triggers[index];
    return IsBitTrigger(index) ? std::to_string(trigger.BitValue) : sltext::FormatGeneral(trigger.Level);
  }
  if (index < 0 || index >= kAxes) return {};
  const TAxisDisplayInfo& axis = Axis(index);
  if (index == 0) {
    // The division width is a length of time: only the scale applies.
    const TDisplayUnit& unit = AxisXUnit();
    // With a display scale of 1000, a division width of 0.002 shows as 2.
    return TimeText(kind == ekAxisOffset ? unit.ToDisplay(axis.Offset) : axis.DivWidth * unit.Scale());
  }
  return sltext::FormatGeneral(kind == ekAxisOffset ? axis.Offset : axis.DivWidth);
}

// Kinds other than the two delay values and the level are always editable.
bool TOsciSetViewModel::Editable(TEditKind kind, int index) const {
  if (kind == ekPretValue) return general_.Pretrigger;
  if (kind == ekDelValue) return general_.Delay;
  if (kind == ekLevel)
    return TriggerEnabled(index) && !IsBitTrigger(index) && !general_.Triggers[index].VarName.empty();
  return true;
}

bool TOsciSetViewModel::SetText(TEditKind kind, int index, const std::string& text) {
  // Text equal to what is shown is taken without parsing, so leaving a field unchanged never
  // reformats or refuses it.
  if (text == Text(kind, index)) return true;
  std::string refused;
  try {
    if (kind <= ekDelValue)
      refused = timing_.Set(static_cast<TOsciTimingEditor::TField>(kind), text);
    else if (kind == ekLevel)
      refused = SetLevel(index, text);
    else
      refused = SetAxis(kind, index, text);
  } catch (const std::exception& e) {
    // A display unit of scale 0 from the installation's units.
    refused = e.what();
  }
  if (!refused.empty()) return Refuse(refused);
  Changed();
  return true;
}

std::string TOsciSetViewModel::SetLevel(int index, const std::string& text) {
  // An uneditable level returns no refusal, so its text is dropped silently.
  if (!Editable(ekLevel, index)) return {};
  TTriggerSettings& trigger = general_.Triggers[index];
  const std::optional<double> level = ReadReal(text);
  if (!level) return "Level of trigger " + TriggerName(index) + ": '" + text + "' is not a number.";
  // A level is stored in raw steps of the variable's scale, so a zero or non-finite scale cannot
  // hold one.
  if (trigger.VarScale == 0 || !std::isfinite(trigger.VarScale))
    return "Trigger " + TriggerName(index) + ": the variable's scale is " + sltext::FormatGeneral(trigger.VarScale) +
           ", so it takes no level.";
  trigger.Level = *level;
  HoldLevel(trigger);
  return {};
}

// Snaps the level to what the recorder will use: raw is trunc((Level - VarOffset) / VarScale), and
// only if the recorder's integer differs is the level rebuilt from it. With offset 0 and scale
// 0.5, a level of 1.3 gives raw 2; if the recorder's value is also 2, 1.3 stays, and if it is some
// other n, the level becomes 0.5 n.
void TOsciSetViewModel::HoldLevel(TTriggerSettings& trigger) const {
  // Bit triggers and sources with no variable or no usable scale are left as they are.
  if (trigger.VarType == 7 || trigger.VarScale == 0 || !std::isfinite(trigger.VarScale) || trigger.VarName.empty())
    return;
  const double raw = std::trunc((trigger.Level - trigger.VarOffset) / trigger.VarScale);
  const double held = static_cast<double>(recorder::TriggerLevel(trigger));
  if (raw != held) trigger.Level = trigger.VarOffset + trigger.VarScale * held;
}

std::string TOsciSetViewModel::SetAxis(TEditKind kind, int index, const std::string& text) {
  if (index < 0 || index >= kAxes) return {};
  const std::string field = kind == ekAxisOffset ? "Offset" : "Division width";
  const std::optional<double> shown = ReadReal(text);
  if (!shown) return field + " of " + AxisName(index) + ": '" + text + "' is not a number.";
  TAxisDisplayInfo& axis = Axis(index);
  double value = *shown;
  if (index == 0) {
    const TDisplayUnit& unit = AxisXUnit();
    // The inverse of Text: with scale 1000, a shown width of 2 is stored as 0.002.
    value = kind == ekAxisOffset ? unit.FromDisplay(value) : value / unit.Scale();
  }
  if (kind == ekAxisOffset) {
    axis.Offset = value;
    return {};
  }
  // !(value > 0) also refuses NaN; an offset takes any number.
  if (!(value > 0) || !std::isfinite(value)) return "Division width of " + AxisName(index) + " must be greater than 0.";
  axis.DivWidth = value;
  return {};
}

// --- Units, flags, modes.

const std::string& TOsciSetViewModel::Unit(TUnitKind kind) const {
  switch (kind) {
    case ukRecTime:
      return timing_.Unit(TOsciTimingEditor::tfRecTime);
    case ukSamplePeriod:
      return timing_.Unit(TOsciTimingEditor::tfSamplePeriod);
    case ukDelay:
      return timing_.Unit(TOsciTimingEditor::tfDelValue);
    case ukAxisX:
      return display_.AxisX.DispUnit;
  }
  // Any other kind shows no unit.
  return kNone;
}

void TOsciSetViewModel::SetUnit(TUnitKind kind, const std::string& name) {
  // Every kind other than ukAxisX, ukRecTime and ukSamplePeriod goes to the delay field.
  if (kind == ukAxisX)
    display_.AxisX.DispUnit = timing_.UnitNamed(name).Name();
  else
    timing_.SetUnit(kind == ukRecTime        ? TOsciTimingEditor::tfRecTime
                    : kind == ukSamplePeriod ? TOsciTimingEditor::tfSamplePeriod
                                             : TOsciTimingEditor::tfDelValue,
                    name);
  Changed();
}

const TDisplayUnit& TOsciSetViewModel::AxisXUnit() const { return timing_.UnitNamed(display_.AxisX.DispUnit); }

bool TOsciSetViewModel::Flag(TFlag flag) const {
  // Any flag other than the pretrigger and delay reads ShowResult.
  return flag == flPretrigger ? general_.Pretrigger : flag == flDelay ? general_.Delay : general_.ShowResult;
}

void TOsciSetViewModel::SetFlag(TFlag flag, bool on) {
  (flag == flPretrigger ? general_.Pretrigger : flag == flDelay ? general_.Delay : general_.ShowResult) = on;
  Changed();
}

const std::vector<std::string>& TOsciSetViewModel::AcqModeTexts() {
  static const std::vector<std::string> texts = {"Single Shot", "Continuous"};
  return texts;
}

void TOsciSetViewModel::SetAcqMode(int index) {
  // Any other index is ignored without a change call.
  if (index != amSingleShot && index != amContinuous) return;
  general_.AcqMode = static_cast<TAcqMode>(index);
  Changed();
}

// --- Channels.

bool TOsciSetViewModel::ChannelEnabled(int channel) const {
  // A channel the drive has is Enabled; ChannelOn also needs the user's switch.
  return channel >= 0 && channel < static_cast<int>(general_.Channels.size()) && general_.Channels[channel].Enabled;
}

bool TOsciSetViewModel::ChannelOn(int channel) const {
  return ChannelEnabled(channel) && general_.Channels[channel].ChannelOn;
}

void TOsciSetViewModel::SetChannelOn(int channel, bool on) {
  if (!ChannelEnabled(channel)) return;
  general_.Channels[channel].ChannelOn = on;
  Changed();
}

// --- Sources.

TVarSource* TOsciSetViewModel::SourceSettings(TSource source) {
  return const_cast<TVarSource*>(std::as_const(*this).SourceSettings(source));
}

const TVarSource* TOsciSetViewModel::SourceSettings(TSource source) const {
  // A trigger yields settings only while it is on, a channel while it is enabled; otherwise
  // nullptr, which makes the choosers below do nothing.
  if (source.Trigger) return TriggerEnabled(source.Index) ? &general_.Triggers[source.Index] : nullptr;
  return ChannelEnabled(source.Index) ? &general_.Channels[source.Index] : nullptr;
}

std::string& TOsciSetViewModel::ShownSection(TSource source) {
  return const_cast<std::string&>(std::as_const(*this).ShownSection(source));
}

const std::string& TOsciSetViewModel::ShownSection(TSource source) const {
  // An index outside the groups gets the empty kNone.
  if (source.Trigger)
    return source.Index >= 0 && source.Index < kTriggerGroups ? triggerSections_[source.Index] : kNone;
  return source.Index >= 0 && source.Index < kChannelGroups ? channelSections_[source.Index] : kNone;
}

const TVarSection* TOsciSetViewModel::FindSection(const std::string& name) const {
  for (const TVarSection& section : sections_)
    if (section.Name == name) return &section;
  return nullptr;
}

bool TOsciSetViewModel::Offered(TSource source, const TVarSource& var) const {
  // Channels take any variable; triggers only one whose type has trigger events.
  return !source.Trigger || !TrigEventsFor(var.VarType).empty();
}

std::vector<std::string> TOsciSetViewModel::SectionNames() const {
  std::vector<std::string> names;
  for (const TVarSection& section : sections_) names.push_back(section.Name);
  return names;
}

const std::string& TOsciSetViewModel::SectionOf(TSource source) const { return ShownSection(source); }

std::vector<std::string> TOsciSetViewModel::VariableNames(TSource source) const {
  std::vector<std::string> names;
  if (const TVarSection* section = FindSection(ShownSection(source)); section != nullptr)
    for (const TVarSource& var : section->Vars)
      if (Offered(source, var)) names.push_back(var.VarName);
  return names;
}

std::string TOsciSetViewModel::VariableOf(TSource source) const {
  const TVarSource* settings = SourceSettings(source);
  const TVarSection* section = FindSection(ShownSection(source));
  // Empty unless the source's own section is the one shown and its variable is there and offered.
  if (settings == nullptr || section == nullptr || settings->DirName != section->Name) return {};
  const TVarSource* var = section->Find(settings->VarName);
  return var != nullptr && Offered(source, *var) ? var->VarName : std::string();
}

void TOsciSetViewModel::ChooseSection(TSource source, const std::string& name) {
  TVarSource* settings = SourceSettings(source);
  if (settings == nullptr || FindSection(name) == nullptr) return;
  ShownSection(source) = name;
  // Copied because ChooseVariable overwrites the settings that hold this name.
  const std::string previous = settings->VarName;
  // A variable of the same offered name in the new section is kept; otherwise the source is
  // emptied down to its section.
  if (!ChooseVariable(source, previous)) {
    // Nothing of that name here: the source waits for a choice.
    *settings = TVarSource{};
    settings->DirName = name;
    Changed();
  }
}

bool TOsciSetViewModel::ChooseVariable(TSource source, const std::string& name) {
  TVarSource* settings = SourceSettings(source);
  const TVarSection* section = FindSection(ShownSection(source));
  const TVarSource* var = section != nullptr ? section->Find(name) : nullptr;
  if (settings == nullptr || var == nullptr || !Offered(source, *var)) return false;
  *settings = *var;
  if (source.Trigger) {
    TTriggerSettings& trigger = general_.Triggers[source.Index];
    // An event the new type does not offer becomes the first it does.
    if (TrigEventText(trigger.TrigEvent, trigger.VarType).empty())
      trigger.TrigEvent = TrigEventsFor(trigger.VarType).front().Code;
    HoldLevel(trigger);
  }
  Changed();
  return true;
}

// --- Triggers.

const std::vector<std::string>& TOsciSetViewModel::TrigCondTexts() {
  // Listed in condition order, so a list index is the condition itself.
  static const std::vector<std::string> texts = {TrigCondCaption(tcNone), TrigCondCaption(tcTrigA),
                                                 TrigCondCaption(tcTrigB), TrigCondCaption(tcTrigAAndB),
                                                 TrigCondCaption(tcTrigAOrB)};
  return texts;
}

std::string TOsciSetViewModel::TriggerName(int trigger) { return trigger == 0 ? "A" : trigger == 1 ? "B" : "?"; }

bool TOsciSetViewModel::SetTrigCond(int condition) {
  if (condition < tcNone || condition > tcTrigAOrB) return false;
  // A condition needing a trigger the drive does not have is refused before anything changes.
  for (int t = 0; t < kTriggerGroups; ++t)
    if (kUses[condition][t] && t >= static_cast<int>(general_.Triggers.size()))
      return Refuse("The drive has no trigger " + TriggerName(t) + ".");
  general_.TrigCond = static_cast<TTrigCond>(condition);
  // With two triggers, tcTrigB turns A off and B on; triggers past the groups are always off.
  for (size_t t = 0; t < general_.Triggers.size(); ++t)
    general_.Triggers[t].TriggerOn = t < kTriggerGroups && kUses[condition][t];
  Changed();
  return true;
}

bool TOsciSetViewModel::TriggerEnabled(int trigger) const {
  return trigger >= 0 && trigger < kTriggerGroups && trigger < static_cast<int>(general_.Triggers.size()) &&
         general_.Triggers[trigger].TriggerOn;
}

std::vector<std::string> TOsciSetViewModel::EventTexts(int trigger) const {
  std::vector<std::string> texts;
  if (TriggerEnabled(trigger))
    for (const TTrigEvent& event : TrigEventsFor(general_.Triggers[trigger].VarType)) texts.emplace_back(event.Text);
  return texts;
}

std::string TOsciSetViewModel::EventText(int trigger) const {
  if (!TriggerEnabled(trigger)) return {};
  return TrigEventText(general_.Triggers[trigger].TrigEvent, general_.Triggers[trigger].VarType);
}

bool TOsciSetViewModel::ChooseEvent(int trigger, const std::string& text) {
  if (!TriggerEnabled(trigger)) return false;
  TTriggerSettings& settings = general_.Triggers[trigger];
  // The event is matched by its text among those of the variable's type.
  for (const TTrigEvent& event : TrigEventsFor(settings.VarType))
    if (text == event.Text) {
      settings.TrigEvent = event.Code;
      Changed();
      return true;
    }
  return Refuse("Trigger " + TriggerName(trigger) + ": '" + text + "' is no event of its variable.");
}

bool TOsciSetViewModel::IsBitTrigger(int trigger) const {
  // Type 7 counts as a bit trigger, as in HoldLevel: its value is shown and its level is not
  // edited.
  return TriggerEnabled(trigger) && general_.Triggers[trigger].VarType == 7;
}

std::string TOsciSetViewModel::LevelUnit(int trigger) const {
  return TriggerEnabled(trigger) && !IsBitTrigger(trigger) ? general_.Triggers[trigger].VarUnit : std::string();
}

// --- Axes.

TAxisDisplayInfo& TOsciSetViewModel::Axis(int axis) { return axis == 0 ? display_.AxisX : display_.Channels[axis - 1]; }

const TAxisDisplayInfo& TOsciSetViewModel::Axis(int axis) const {
  return axis == 0 ? display_.AxisX : display_.Channels[axis - 1];
}

// Names run X, Y1, Y2 and so on.
std::string TOsciSetViewModel::AxisName(int axis) { return axis == 0 ? "X" : "Y" + std::to_string(axis); }

bool TOsciSetViewModel::AxisVisible(int axis) const { return axis >= 0 && axis < kAxes && Axis(axis).Visible; }

void TOsciSetViewModel::SetAxisVisible(int axis, bool visible) {
  if (axis < 0 || axis >= kAxes) return;
  Axis(axis).Visible = visible;
  Changed();
}

// Out of range reads colour 0.
int64_t TOsciSetViewModel::Color(int axis) const { return axis >= 0 && axis < kAxes ? Axis(axis).Color : 0; }

void TOsciSetViewModel::SetColor(int axis, int64_t color) {
  if (axis < 0 || axis >= kAxes) return;
  Axis(axis).Color = color;
  Changed();
}

// --- OK.

bool TOsciSetViewModel::Accept() {
  // Only pages shown are checked, each refusal reported through Refuse, so accepted_ stays false
  // until every check passes.
  if ((pages_ & opGeneral) != 0)
    for (int c = 0; c < kChannelGroups; ++c)
      if (ChannelOn(c) && general_.Channels[c].VarName.empty())
        return Refuse("Channel " + std::to_string(c + 1) + " has no variable.");
  if ((pages_ & opTrigger) != 0)
    for (int t = 0; t < kTriggerGroups; ++t) {
      if (!TriggerEnabled(t)) continue;
      const TTriggerSettings& trigger = general_.Triggers[t];
      if (trigger.VarName.empty()) return Refuse("Trigger " + TriggerName(t) + " has no variable.");
      // An event that does not belong to the trigger's variable type shows no text and is refused.
      if (EventText(t).empty())
        return Refuse("Trigger " + TriggerName(t) + ": the variable '" + trigger.VarName + "' offers no such event.");
    }
  // Timing is checked when the General or Advanced page is present.
  if ((pages_ & (opGeneral | opAdvanced)) != 0)
    if (const std::string refused = timing_.Check(); !refused.empty()) return Refuse(refused);
  accepted_ = true;
  return true;
}
