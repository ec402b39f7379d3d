#pragma once
// Message boxes raised by the device framework itself (a job or a client
// turn that failed inside a provider step). The framework sits below the
// windows, so start-up connects the sink to the program's notifier; until
// then, and in tests without one, the text goes to the debug log as an error.
#include <functional>
#include <string_view>

namespace devices {

void ShowMessage(std::string_view text);
// nullptr restores the debug-log default.
void SetMessageSink(std::function<void(std::string_view)> sink);

}  // namespace devices
