#pragma once
// How a graph window opens the settings dialog: which pages it shows and
// the call itself, so the window's logic holds the dialog without knowing
// it.
#include <cstdint>
#include <functional>

#include "scope/OsciSettings.h"

enum TOsciSetPage : uint8_t { opGeneral = 1, opTrigger = 2, opAdvanced = 4, opDisplay = 8 };
// "Oscilloscope Settings " and "Display Settings" of the graph window.
constexpr uint8_t kRecordingPages = opGeneral | opTrigger | opAdvanced;
constexpr uint8_t kDisplayPages = opDisplay;
constexpr const char* kOsciSettingsCaption = "Oscilloscope Settings";

// On the setting's copies: true on OK with the edited settings in them,
// false (and both untouched) on Cancel.
using TOsciSettingsEditor = std::function<bool(TGeneralSettings& general, TDisplaySettings& display, uint8_t pages)>;
