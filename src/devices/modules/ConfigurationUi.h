#pragma once
// What a configuration save or load shows the engineer: a progress window
// with "&Abort" (the log window manager's) and the modal selection dialog
// of data interfaces. The device framework sits below the windows, so
// start-up connects these; without them (tests, -NoForm) progress goes to
// the debug log only and the selection keeps every entry, as "Ok" on the
// opened dialog would.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ILogWindow;

struct TSelectionEntry {
  std::string Name;
  int32_t ImageIndex = 0;
};

struct TConfigurationUi {
  // A new progress window with its title; "&Abort" calls onAbort.
  std::function<ILogWindow*(const std::string& title, std::function<void()> onAbort)> OpenProgress;
  std::function<void(ILogWindow* window, std::string_view text)> AddProgress;
  std::function<void(ILogWindow* window)> CloseProgress;
  // Shows the dialog (caption, root entry text, one entry per data
  // interface, all ticked); false for Cancel. On Ok, kept receives the
  // ticked names in order.
  std::function<bool(const std::string& caption, const std::string& rootText,
                     const std::vector<TSelectionEntry>& entries, std::vector<std::string>& kept)>
      Select;
};

// The program's hooks (start-up sets them); empty ones before.
const TConfigurationUi& ConfigurationUi();
void SetConfigurationUi(TConfigurationUi ui);
