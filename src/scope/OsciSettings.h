#pragma once
// What a recording setting keeps: the recorder's timing, trigger condition,
// channels and triggers (TGeneralSettings), and how the graph shows them
// (TDisplaySettings). Each saves to and loads from a script dictionary with
// the keys the configuration and the recording files use.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "script/SLRef.h"

class TSLDictionary;
class TSLNamedCollection;

enum TAcqMode : uint8_t { amSingleShot = 0, amContinuous = 1 };
enum TTrigCond : uint8_t { tcNone = 0, tcTrigA = 1, tcTrigB = 2, tcTrigAAndB = 3, tcTrigAOrB = 4 };

// The source variable of a channel or a trigger, as it was when chosen.
struct TVarSource {
  std::string DirName, VarName;
  uint32_t VarRamAddr = 0;
  double VarScale = 1.0, VarOffset = 0.0;
  std::string VarUnit;
  uint8_t VarType = 0;  // the variable's type code
  uint8_t BitValue = 0;
  uint8_t VarSize = 2;

  void Save(TSLDictionary& record) const;
  void Load(const TSLNamedCollection& record);
};

struct TChannelSettings : TVarSource {
  bool ChannelOn = false;
  bool Enabled = false;

  TSLRef<TSLDictionary> Save() const;
  // "Visible" is read as ChannelOn too (older files).
  void Load(const TSLNamedCollection& record);
};

struct TTriggerSettings : TVarSource {
  bool TriggerOn = false;
  double Level = 0.0;  // physical value
  uint8_t TrigEvent = 0x10;

  TSLRef<TSLDictionary> Save() const;
  void Load(const TSLNamedCollection& record);
};

struct TGeneralSettings {
  std::string Name = "Untitled";
  int32_t MaxSamples = 0;  // the drive's, not saved
  double RecTime = 1.0;    // seconds
  std::string RecTimeDispUnit = "ms";
  TAcqMode AcqMode = amSingleShot;
  bool ShowResult = false;
  int32_t NrOfSamples = 100;
  double IncrTime = 1.0;  // the drive's base sample period, seconds
  int32_t Divider = 1;    // computed, not saved
  bool Pretrigger = false;
  int32_t PretValue = 10;  // percent of the samples
  bool Delay = false;
  double DelValue = 100.0;  // seconds
  std::string DelTimeDispUnit = "s";
  std::string SamplePeriodDispUnit = "s";  // not saved
  TTrigCond TrigCond = tcNone;
  std::vector<TChannelSettings> Channels;
  std::vector<TTriggerSettings> Triggers;

  TSLRef<TSLDictionary> Save() const;
  // Keys that are missing keep their values. Raises what a key of the
  // wrong kind raises; the caller tells it and goes back to the defaults.
  void Load(const TSLNamedCollection& record);
};

struct TAxisDisplayInfo {
  bool Visible = false;
  int64_t Color = 0;
  double DivWidth = 1.0;  // units per division
  double Offset = 0.0;
  std::string DispUnit;

  TSLRef<TSLDictionary> Save() const;
  void Load(const TSLNamedCollection& record);
};

struct TDisplaySettings {
  static constexpr int kChannels = 4;
  TAxisDisplayInfo AxisX;
  std::array<TAxisDisplayInfo, kChannels> Channels;

  TSLRef<TSLDictionary> Save() const;
  // At most the first four entries of "DisplayInfoArr"; missing ones get
  // the defaults.
  void Load(const TSLNamedCollection& record);
};

// "None", "TrigA", ... and back, any case; raise "invalid trigger condition
// '<text>'" and "invalid acquisition mode '<text>'".
std::string TrigCondText(TTrigCond condition);
// As the engineer reads it: "None", "A", "B", "A and B", "A or B".
std::string TrigCondCaption(TTrigCond condition);
TTrigCond TrigCondOf(const std::string& text);
std::string AcqModeText(TAcqMode mode);
TAcqMode AcqModeOf(const std::string& text);
