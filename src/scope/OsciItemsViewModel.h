#pragma once
// What the recording list of an oscilloscope service shows and does,
// without its window: one row per recording setting, any number of them
// selected, and four actions: a new setting, the removal of the selected
// ones and a new name for one all happen in the view's turn at the
// service's provider, under its lock; opening one selects its node in the
// module tree (whose window then shows the setting's graph). The window
// paints the rows and forwards keys and clicks; tests drive this directly.
//
// The model is a client of the service's provider: the rows are made again
// when it opens and whenever an update broadcast says settings changed.
// GUI thread (the main scheduler's) only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/ServiceProvider.h"

class TModelItem;
class TOsciService;

struct TOsciItemRow {
  std::string Name;
  int32_t Image = -1;
};

enum class TOsciItemsAction : uint8_t { Add, Remove, Rename, Select };

class TOsciItemsViewModel {
 public:
  static constexpr const char* kNameTitle = "Set Oscilloscope Name";
  static constexpr const char* kDefaultName = "Untitled";

  explicit TOsciItemsViewModel(TOsciService& service);
  ~TOsciItemsViewModel();
  TOsciItemsViewModel(const TOsciItemsViewModel&) = delete;
  TOsciItemsViewModel& operator=(const TOsciItemsViewModel&) = delete;

  const std::vector<TOsciItemRow>& Rows() const { return rows_; }
  // The selected rows in ascending order; Current is the row renaming and
  // opening act on (the focused one when selected, else the first).
  const std::vector<int>& Selected() const { return selected_; }
  int Current() const;
  void SetSelection(std::vector<int> rows, int focused = -1);
  // The rows from the service's settings; the selection stays on its
  // settings, or on the row that took the place of the first removed one.
  void Refresh();

  bool Enabled(TOsciItemsAction action) const;
  // Add and Rename ask AskName in the turn; Remove and Select act on the
  // selection. An action that is not enabled does nothing. Select may end
  // the view it is called from: nothing of the model is touched after OnOpen.
  void Execute(TOsciItemsAction action);
  // A turn asked for and not yet served.
  bool Busy() const { return pending_.has_value(); }

  TOsciService& Service() const { return service_; }

  std::function<void()> OnChanged;  // rows or selection changed
  // A setting's name (title, proposed name); nullopt when cancelled.
  std::function<std::optional<std::string>(const std::string& title, const std::string& proposed)> AskName;
  // What went wrong, for a message box.
  std::function<void(const std::string& text)> OnError;
  // Opens a setting: its node in the module tree.
  std::function<void(TModelItem& settingItem)> OnOpen;

 private:
  TModelItem* SelectedItem() const;
  void Serve();
  void Add();
  void Remove();
  void Rename();
  void Changed();
  void Error(const std::string& text);

  TOsciService& service_;
  TServiceClient client_;
  std::vector<TOsciItemRow> rows_;
  std::vector<int> selected_;
  int focused_ = -1;
  std::optional<TOsciItemsAction> pending_;  // the action the requested turn is for
  std::vector<std::string> targets_;          // the settings it acts on
  bool serving_ = false;                      // the name dialog runs inside the turn
  std::string selectName_;                    // the setting a refresh selects (a new one)
  // The name dialog runs the event loop: the model may go meanwhile.
  std::shared_ptr<TOsciItemsViewModel*> self_ = std::make_shared<TOsciItemsViewModel*>(this);
};
