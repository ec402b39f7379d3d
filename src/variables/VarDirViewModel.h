#pragma once
// What the section list of a variable service shows and does, without its
// window: one row per section (name, picture, attributes), and the three
// actions: a new section and the removal of one go to the service as
// provider jobs, opening one selects its node in the module tree (whose
// window then shows the section's variables). The window paints the rows
// and forwards keys and clicks; tests drive this directly.
//
// The model is a client of the service's provider: the rows are made again
// when it opens and whenever an update broadcast says that sections changed.
// GUI thread (the main scheduler's) only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/ServiceProvider.h"

class TModelItem;
class TVariableService;

struct TVarDirRow {
  std::string Name;
  int32_t Image = -1;      // the section's picture in the module tree
  std::string Attributes;  // "S" not saved, "P" generated from parameters
  bool Saved = false;      // the engineer's own: it may be deleted
};

enum class TVarDirAction : uint8_t { Add, Delete, Select };

class TVarDirViewModel {
 public:
  static constexpr const char* kAddTitle = "Create New Variable Section";

  explicit TVarDirViewModel(TVariableService& service);
  ~TVarDirViewModel();
  TVarDirViewModel(const TVarDirViewModel&) = delete;
  TVarDirViewModel& operator=(const TVarDirViewModel&) = delete;

  const std::vector<TVarDirRow>& Rows() const { return rows_; }
  int Selected() const { return selected_; }
  void Select(int row);
  // The rows from the service's sections, those marked deleted left out;
  // the selection stays on its section (or the row that took its place).
  void Refresh();

  bool Enabled(TVarDirAction action) const;
  // Add asks AskName; Delete and Select act on the selected row. An action
  // that is not enabled does nothing. Select may end the view it is called
  // from: nothing of the model is touched after OnOpen.
  void Execute(TVarDirAction action);

  TVariableService& Service() const { return service_; }

  std::function<void()> OnChanged;  // rows or selection changed
  // The name of a new section (title, prompt); nullopt when cancelled.
  std::function<std::optional<std::string>(const std::string& title, const std::string& prompt)> AskName;
  // A job that failed (the service's text), for a message box. Jobs that
  // end after the model has gone show it in the program's message box.
  std::function<void(const std::string& text)> OnError;
  // Opens a section: its node in the module tree.
  std::function<void(TModelItem& sectionItem)> OnOpen;

 private:
  void Post(int32_t code, const std::string& name);
  void Changed();

  TVariableService& service_;
  TServiceClient client_;
  std::vector<TVarDirRow> rows_;
  int selected_ = -1;
  std::string selectName_;  // the section a refresh selects (a new one)
  // Jobs still queued when the model goes must not reach it.
  std::shared_ptr<TVarDirViewModel*> self_ = std::make_shared<TVarDirViewModel*>(this);
};
