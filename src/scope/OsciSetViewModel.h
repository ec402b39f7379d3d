#pragma once
// What the oscilloscope settings dialog shows and does, without its window:
// the pages "General", "Trigger", "Advanced" and "Display" (the caller
// chooses which), the channel and trigger sources chosen by section and
// variable, the trigger condition and events, the timing fields with their
// units, and the axes. It edits copies of a recording setting's settings;
// the caller takes them back only when Accept() passed (OK). A text field
// is committed when it is left: a refused text goes to OnError and the
// field shows the value the model kept.
//
// The sources come from a snapshot of the variable service's sections
// (VariableSections), so nothing here points into the service.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scope/OsciSettings.h"
#include "scope/OsciSettingsEditor.h"
#include "scope/OsciTimingEditor.h"
#include "scope/OsciVarSources.h"

class TBaseUnit;

class TOsciSetViewModel {
 public:
  static constexpr const char* kCaption = kOsciSettingsCaption;
  static constexpr int kChannelGroups = TDisplaySettings::kChannels;
  // "Condition A" and "Condition B".
  static constexpr int kTriggerGroups = 2;
  static constexpr int kAxes = 1 + TDisplaySettings::kChannels;  // X, then Y1 to Y4

  // The fields typed into. Index: the trigger (0 A, 1 B) for ekLevel, the
  // axis (0 X, 1 to 4 Y1 to Y4) for the axis fields, else 0. The first
  // five are TOsciTimingEditor's fields, in its order.
  enum TEditKind : uint8_t {
    ekRecTime,
    ekNrOfSamples,
    ekSamplePeriod,
    ekPretValue,
    ekDelValue,
    ekLevel,
    ekAxisOffset,
    ekAxisDivWidth
  };

  enum TUnitKind : uint8_t { ukRecTime, ukSamplePeriod, ukDelay, ukAxisX };
  enum TFlag : uint8_t { flPretrigger, flDelay, flShowResult };
  // A channel group (index 0 to 3) or a trigger group (0 A, 1 B).
  struct TSource {
    bool Trigger = false;
    int Index = 0;
  };

  TOsciSetViewModel(const TGeneralSettings& general, const TDisplaySettings& display, uint8_t pages,
                    std::vector<TVarSection> sections, const TBaseUnit* time);
  // The timing editor works on this object's own copy.
  TOsciSetViewModel(const TOsciSetViewModel&) = delete;
  TOsciSetViewModel& operator=(const TOsciSetViewModel&) = delete;

  uint8_t Pages() const { return pages_; }
  // The shown pages' titles in their order.
  std::vector<std::string> PageTitles() const;

  // --- Text fields and units.
  std::string Text(TEditKind kind, int index = 0) const;
  // The field was left with text; false (and OnError) when refused. The
  // shown text itself changes nothing.
  bool SetText(TEditKind kind, int index, const std::string& text);
  // Whether the field takes typing: the pretrigger and the delay while
  // checked, a level while its trigger is on and compares a variable's
  // number.
  bool Editable(TEditKind kind, int index = 0) const;
  const std::vector<std::string>& TimeUnits() const { return timing_.UnitNames(); }
  const std::string& Unit(TUnitKind kind) const;
  void SetUnit(TUnitKind kind, const std::string& name);

  bool Flag(TFlag flag) const;
  void SetFlag(TFlag flag, bool on);
  // "Single Shot", "Continuous".
  static const std::vector<std::string>& AcqModeTexts();
  int AcqMode() const { return general_.AcqMode; }
  void SetAcqMode(int index);

  // --- Channels ("General").
  // The drive has the channel.
  bool ChannelEnabled(int channel) const;
  bool ChannelOn(int channel) const;
  void SetChannelOn(int channel, bool on);

  // --- Sources of channels and triggers.
  std::vector<std::string> SectionNames() const;
  const std::string& SectionOf(TSource source) const;
  // The variables of the section the group shows; a trigger's only those
  // with events to trigger on.
  std::vector<std::string> VariableNames(TSource source) const;
  // "" while the group's section has no variable of the source's name.
  std::string VariableOf(TSource source) const;
  // The variable list follows; the variable of the same name in the new
  // section is chosen, else the source has none.
  void ChooseSection(TSource source, const std::string& name);
  // Copies the variable's address, scaling, unit, type, bit and size.
  bool ChooseVariable(TSource source, const std::string& name);

  // --- Triggers ("Trigger").
  // "None", "A", "B", "A and B", "A or B".
  static const std::vector<std::string>& TrigCondTexts();
  int TrigCond() const { return general_.TrigCond; }
  // Refused when the drive lacks a trigger the condition needs.
  bool SetTrigCond(int condition);
  // The drive has the trigger and the condition uses it.
  bool TriggerEnabled(int trigger) const;
  std::vector<std::string> EventTexts(int trigger) const;
  std::string EventText(int trigger) const;
  bool ChooseEvent(int trigger, const std::string& text);
  // A Bool16 trigger fires on its variable's bit: "Bit number", shown but
  // not typed; else "Level" in the variable's unit.
  bool IsBitTrigger(int trigger) const;
  std::string LevelCaption(int trigger) const { return IsBitTrigger(trigger) ? "Bit number" : "Level"; }
  std::string LevelUnit(int trigger) const;

  // --- Axes ("Display").
  bool AxisVisible(int axis) const;
  void SetAxisVisible(int axis, bool visible);
  int64_t Color(int axis) const;
  void SetColor(int axis, int64_t color);
  static std::string AxisName(int axis);

  // --- OK: the shown pages' settings hold together; else OnError, false.
  bool Accept();
  bool Accepted() const { return accepted_; }
  const TGeneralSettings& General() const { return general_; }
  const TDisplaySettings& Display() const { return display_; }

  std::function<void()> OnChanged;
  std::function<void(const std::string& text)> OnError;

 private:
  static std::string TriggerName(int trigger);
  TVarSource* SourceSettings(TSource source);
  const TVarSource* SourceSettings(TSource source) const;
  std::string& ShownSection(TSource source);
  const std::string& ShownSection(TSource source) const;
  const TVarSection* FindSection(const std::string& name) const;
  bool Offered(TSource source, const TVarSource& var) const;
  TAxisDisplayInfo& Axis(int axis);
  const TAxisDisplayInfo& Axis(int axis) const;
  const TDisplayUnit& AxisXUnit() const;
  std::string SetLevel(int trigger, const std::string& text);
  std::string SetAxis(TEditKind kind, int axis, const std::string& text);
  // A level beyond the variable's integer range becomes its bound.
  void HoldLevel(TTriggerSettings& trigger) const;
  void Changed();
  bool Refuse(const std::string& text);

  TGeneralSettings general_;
  TDisplaySettings display_;
  uint8_t pages_;
  std::vector<TVarSection> sections_;
  TOsciTimingEditor timing_;
  std::array<std::string, kChannelGroups> channelSections_;
  std::array<std::string, kTriggerGroups> triggerSections_;
  bool accepted_ = false;
};
