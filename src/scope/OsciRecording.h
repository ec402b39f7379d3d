#pragma once
// A recording as it leaves the program: the recording file (".tvo", a
// script dictionary through the storage manager) with the settings and
// every recorded channel's physical values, and the CSV export.
#include <optional>
#include <string>
#include <vector>

#include "scope/ChanData.h"
#include "scope/OsciSettings.h"
#include "script/SLRef.h"

class TSLDictionary;
class TSLNamedCollection;

struct TOsciRecording {
  TGeneralSettings General;  // the effective settings
  TDisplaySettings Display;
  // One list of physical values per channel that is on, in channel order.
  std::vector<std::vector<double>> Values;
  std::optional<double> FirstSampleTime;  // older files lack it
};

// "Info" { "Version": 1, "Type": "Oscilloscope data file" }, the settings,
// "ChanDataArray" with the values of the channels that are on, and
// "FirstSampleTime".
TSLRef<TSLDictionary> SaveRecording(const TGeneralSettings& effective, const TDisplaySettings& display,
                                    const std::vector<TChanData>& channels, double firstSampleTime);
// Reads the whole file before anything is used: raises "not an oscilloscope
// data file" for another "Info", names a version other than 1, a missing or
// mistyped key, more value records than channels that are on, more values
// than samples, and a value that is no finite number.
TOsciRecording LoadRecording(const TSLNamedCollection& file);

// The header "Time(s)," and each channel that is on with "(unit)" and ","
// then a line per sample: its time and each channel's value, each followed
// by ","; lines end with CR LF. A channel with fewer values leaves its
// cells empty.
std::string RecordingCsv(const TGeneralSettings& effective, const std::vector<TChanData>& channels,
                         double firstSampleTime);
