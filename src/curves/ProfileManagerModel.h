#pragma once
// What the profile manager window ("Profile Manager") of a profile service
// shows and does, without its window: one row per profile (its name and
// its number from 1), made again on every update broadcast of the
// service's provider, and the toolbar's actions. Of these only adding acts:
// in the window's turn at the provider, with the provider locked, it asks
// for the new profile's name and axes and appends the profile. Loading,
// saving, the transfers, removing, editing and joining are not built yet;
// joining says so with "JoinProfilesExe".
//
// GUI thread (the main scheduler's) only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/ServiceProvider.h"

class TProfileService;

struct TProfileColumn {
  const char* Caption;
  int Width;
};

struct TProfileRow {
  std::string Name;
  int Number = 0;  // from 1, in list order
};

enum class TProfileAction : uint8_t { Load, Save, Upload, Download, Add, Remove, Edit, Join };

// What the new-profile dialog offers, and what the engineer chose.
struct TNewProfileQuestion {
  std::string Title, Prompt, Name;
  std::vector<std::string> XAxes, YAxes;
};
struct TNewProfileAnswer {
  std::string Name, XAxis, YAxis;
};

class TProfileManagerModel {
 public:
  static constexpr const char* kCaption = "Profile Manager";
  static constexpr const char* kJoinText = "JoinProfilesExe";

  static const std::vector<TProfileColumn>& Columns();
  // The toolbar hint of an action; Join is no toolbar action ("").
  static const char* Hint(TProfileAction action);
  static const std::vector<TProfileAction>& ToolbarActions();
  static TNewProfileQuestion NewProfileQuestion();

  explicit TProfileManagerModel(TProfileService& service);
  // Ends a lock still held for a dialog that outlived the window.
  ~TProfileManagerModel();
  TProfileManagerModel(const TProfileManagerModel&) = delete;
  TProfileManagerModel& operator=(const TProfileManagerModel&) = delete;

  const std::vector<TProfileRow>& Rows() const { return rows_; }
  void Refresh();

  bool Enabled(TProfileAction action) const;
  // Add asks AskNewProfile in the window's turn; Join tells OnMessage its
  // text; the others do nothing. An action that is not enabled does nothing.
  void Execute(TProfileAction action);
  // A turn asked for and not yet served.
  bool Busy() const { return adding_; }

  TProfileService& Service() const { return service_; }

  std::function<void()> OnChanged;  // the rows or the actions changed
  // The new-profile dialog; nullopt when cancelled.
  std::function<std::optional<TNewProfileAnswer>(const TNewProfileQuestion& question)> AskNewProfile;
  std::function<void(const std::string& text)> OnMessage;
  std::function<void(const std::string& text)> OnError;  // what went wrong, for a message box

 private:
  void Serve();
  void Add();
  void Changed();

  TProfileService& service_;
  TServiceClient client_;
  std::vector<TProfileRow> rows_;
  bool adding_ = false;   // a turn for adding is asked for or served
  bool serving_ = false;  // the dialog runs inside the turn
  bool locked_ = false;   // the provider's lock is held for the dialog
  // The dialog runs the event loop: the model may go meanwhile.
  std::shared_ptr<TProfileManagerModel*> self_ = std::make_shared<TProfileManagerModel*>(this);
};
