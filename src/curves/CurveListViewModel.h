#pragma once
// What the curve list of a device shows and does, without its window: one
// row per curve ("Name", "Nr.", "Type", "Parameter"), any number selected,
// and the actions. Creating, editing, joining and deleting are pending
// actions carried out in the list's turn at the curve service's provider,
// under its lock; reading and writing start the service's transfer at once.
// The window paints the rows and forwards keys and clicks; tests drive this
// directly. GUI thread (the main scheduler's) only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curves/CurveUnits.h"
#include "devices/ServiceProvider.h"

class TCurve;
class TCurveService;
class TCurveWizardForm;
class TModelItem;
class TStatusService;

struct TCurveListRow {
  int32_t Image = -1;
  std::string Name, Nr, Type, Parameter;
};

struct TCurveListColumn {
  const char* Caption;
  int Width;
};

enum class TCurveListAction : uint8_t {
  NewCurve, EditProperties, JoinCurves, Delete, Read, Write, Select, NewInputTable, NewStateTable
};

class TCurveListViewModel {
 public:
  enum TPending : uint8_t { paNone = 0, paCreate = 1, paJoin = 4, paDelete = 5, paEdit = 6 };
  static constexpr TCurveListColumn kColumns[] = {{"Name", 120}, {"Nr.", 30}, {"Type", 120}, {"Parameter", 200}};

  TCurveListViewModel(TCurveService& service, TCurveUnits units);
  ~TCurveListViewModel();
  TCurveListViewModel(const TCurveListViewModel&) = delete;
  TCurveListViewModel& operator=(const TCurveListViewModel&) = delete;

  const std::vector<TCurveListRow>& Rows() const { return rows_; }
  const std::vector<int>& Selected() const { return selected_; }
  void SetSelection(std::vector<int> rows);
  // The rows from the service's curves; the selection stays on its curves.
  void Refresh();

  bool Enabled(TCurveListAction action) const;
  // ctrl: the Ctrl key was held (reading and writing run under the script
  // debugger). An action that is not enabled does nothing; one that finds
  // another pending does nothing either.
  void Execute(TCurveListAction action, bool ctrl = false);
  uint8_t Pending() const { return pending_; }

  TCurveService& Service() const { return service_; }

  std::function<void()> OnChanged;  // rows, selection or enabling changed
  // Runs the wizard form; true when it was finished (not cancelled).
  std::function<bool(TCurveWizardForm& form)> ShowWizard;
  // A Yes/No question; true for Yes.
  std::function<bool(const std::string& text)> AskYesNo;
  // A number in min..max (title, text, initial); nullopt when cancelled.
  std::function<std::optional<int>(const std::string& title, const std::string& text, int min, int max,
                                   int initial)>
      AskNumber;
  std::function<void(const std::string& text)> OnError;
  // Opens a curve: its node in the module tree.
  std::function<void(TModelItem& curveItem)> OnOpen;

 private:
  std::vector<TCurve*> SelectedCurves() const;
  void Serve();
  // Forgets the targets freed since the request; how many.
  size_t DropGoneTargets();
  void Create();
  void Edit();
  // Shows the form and, when it was finished, lets it make its curve.
  void RunWizard(TCurveWizardForm& form);
  void Join();
  void Delete();
  void Changed();
  void Error(const std::string& text);

  TCurveService& service_;
  TCurveUnits units_;
  TStatusService* status_ = nullptr;
  TServiceClient client_;
  TServiceClient statusClient_;
  std::vector<TCurveListRow> rows_;
  std::vector<const TCurve*> rowCurves_;  // the curve of each row
  std::vector<int> selected_;
  // The selected curves themselves: a selection stays on its curves when
  // rows come and go. Only compared, never followed.
  std::vector<const TCurve*> selectedCurves_;
  uint8_t pending_ = paNone;
  std::vector<TCurve*> targets_;  // the curves the pending action is for
  std::vector<std::weak_ptr<const void>> targetsAlive_;
  bool serving_ = false;          // a dialog runs inside the turn
  // Dialogs run the event loop: the model may go meanwhile.
  std::shared_ptr<TCurveListViewModel*> self_ = std::make_shared<TCurveListViewModel*>(this);
};
