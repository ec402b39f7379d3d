/*
 * Backs the profile manager window. Static tables give its columns, hints, toolbar actions and
 * new-profile question. An instance keeps one row per profile, rebuilt on each provider update.
 * Adding runs Execute, then client_.Request, then the provider's OnServe, then Serve and then Add.
 * Add locks the provider, asks AskNewProfile, appends the profile and unlocks. Weak copies of
 * self_ tell Serve and Add whether the model was destroyed while the dialog ran.
 */
#include "curves/ProfileManagerModel.h"

#include <exception>

#include "curves/ProfileService.h"

const std::vector<TProfileColumn>& TProfileManagerModel::Columns() {
  static const std::vector<TProfileColumn> columns{{"Name", 110}, {"Dimensions", 80}, {"Wizard", 80},
                                                   {"Start", 80},  {"End", 80},        {"Length", 80}};
  return columns;
}

const char* TProfileManagerModel::Hint(TProfileAction action) {
  switch (action) {
    case TProfileAction::Load:
      return "Load Profiles from File";
    case TProfileAction::Save:
      return "Save Profiles into File";
    case TProfileAction::Upload:
      return "Upload Profiles from Controller";
    case TProfileAction::Download:
      return "Download Profile to Controller";
    case TProfileAction::Add:
      return "Add new Profile";
    case TProfileAction::Remove:
      return "Remove Profiles";
    case TProfileAction::Edit:
      return "Edit Profile";
    case TProfileAction::Join:
      break;
  }
  return "";
}

const std::vector<TProfileAction>& TProfileManagerModel::ToolbarActions() {
  static const std::vector<TProfileAction> actions{TProfileAction::Load,     TProfileAction::Save,
                                                   TProfileAction::Upload,   TProfileAction::Download,
                                                   TProfileAction::Add,      TProfileAction::Remove,
                                                   TProfileAction::Edit};
  return actions;
}

TNewProfileQuestion TProfileManagerModel::NewProfileQuestion() {
  return {"New Profile", "Define Name and Type of new profile:", "NewProfile", {"Time"}, {"Position"}};
}

TProfileManagerModel::TProfileManagerModel(TProfileService& service) : service_(service) {
  // Both callbacks capture this; the destructor disconnects the client before the model goes.
  client_.OnUpdate = [this](TServiceClient&) { Refresh(); };
  client_.OnServe = [this](TServiceClient&) { Serve(); };
  client_.Connect(service.Provider());
  // Fills the rows at once instead of waiting for the first broadcast.
  Refresh();
}

TProfileManagerModel::~TProfileManagerModel() {
  // Add returns early once the model is gone, so the lock it took for the dialog ends here.
  if (locked_ && client_.IsConnected()) client_.Provider()->EndOfUpdate();
  client_.Disconnect();
}

void TProfileManagerModel::Changed() {
  if (OnChanged) OnChanged();
}

void TProfileManagerModel::Refresh() {
  rows_.clear();
  // Numbers count from 1, so the profile at index 0 is row 1.
  for (int i = 0; i < service_.ProfileCount(); ++i) rows_.push_back({service_.Profile(i).Name(), i + 1});
  Changed();
}

bool TProfileManagerModel::Enabled(TProfileAction action) const {
  // Refused while an add is pending, so repeated clicks ask for only one turn.
  if (action == TProfileAction::Add) return service_.State() == ssStarted && !adding_;
  return true;
}

void TProfileManagerModel::Execute(TProfileAction action) {
  if (!Enabled(action)) return;
  if (action == TProfileAction::Join) {
    if (OnMessage) OnMessage(kJoinText);
    return;
  }
  if (action != TProfileAction::Add) return;
  adding_ = true;
  // The dialog runs later, in Serve, once the provider serves this client.
  client_.Request();
  Changed();
}

void TProfileManagerModel::Serve() {
  // The provider serves every scheduler turn, and the dialog runs those
  // turns: one dialog per turn.
  if (serving_ || !adding_) return;
  serving_ = true;
  const std::weak_ptr<TProfileManagerModel*> alive = self_;
  Add();
  // The model was destroyed inside the dialog, so none of its members may be touched.
  if (alive.expired()) return;
  serving_ = false;
  adding_ = false;
  if (client_.IsConnected()) client_.Release();
  Changed();
}

void TProfileManagerModel::Add() {
  const std::weak_ptr<TProfileManagerModel*> alive = self_;
  TServiceProvider& provider = service_.Provider();
  provider.BeginUpdate();
  locked_ = true;
  const auto ask = AskNewProfile;
  // The callback is copied into a local, so the running std::function outlives the model if the
  // dialog destroys it.
  const std::optional<TNewProfileAnswer> answer = ask ? ask(NewProfileQuestion()) : std::nullopt;
  if (alive.expired()) return;  // its destructor ended the lock
  locked_ = false;
  if (!client_.IsConnected()) return;  // the service went, and its provider with it
  std::string error;
  try {
    // Checked again because the dialog ran the event loop. A cancelled dialog (nullopt) adds
    // nothing and reports nothing.
    if (answer && service_.State() != ssStarted)
      error = "The profile service stopped while the new profile was asked for: no profile was added.";
    else if (answer)
      service_.AddProfile(answer->Name);
  } catch (const std::exception& e) {
    // The exception text from AddProfile becomes the message given to OnError.
    error = e.what();
  }
  // The lock ends before a message box runs the event loop again.
  provider.EndOfUpdate();
  // Reported only after the lock is released.
  if (!error.empty() && OnError) OnError(error);
}
