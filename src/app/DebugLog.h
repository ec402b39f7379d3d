#pragma once
// The program's debug lines: "***INFO: ", "***WARNING: ", "***ERROR: " and
// the text. Lines go to the sink that start-up installs (stderr until a debug
// window exists).
#include <functional>
#include <string_view>

void DebugInfo(std::string_view text);
void DebugWarning(std::string_view text);
void DebugError(std::string_view text);

// The whole line, prefix included. nullptr restores the stderr sink.
void SetDebugSink(std::function<void(std::string_view line)> sink);
