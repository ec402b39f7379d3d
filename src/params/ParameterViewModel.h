#pragma once
// What the parameter view shows and does, without its window: the list of
// one directory's value parameters with their texts, the editor's text,
// and the turns it takes at the parameter service to read what is not
// valid yet and to write what the engineer entered. The window paints the
// rows and forwards keys and clicks; tests drive this directly.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/ServiceProvider.h"
#include "params/ParameterTreeData.h"
#include "units/UnitSystem.h"

class TParameter;
class TParameterManager;
class TParameterService;
class TStorageManager;

// The view's client of the parameter service, with the column settings it
// starts from (the parameter manager's) and keeps while the view is closed.
class TParameterClient : public TServiceClient {
 public:
  static constexpr int kColumns = 7;
  explicit TParameterClient(const TParameterManager* manager);
  const char* ClassName() const override { return "TParameterClient"; }
  bool ShowDetails = false;
  std::array<int, kColumns> Widths{50, 50, 50, 50, 50, 50, 50};
};

// A parameter whose value in a set file differs from the drive's, both as
// the set keeps them (SI).
struct TSetDifference {
  std::string Name, Caption, DriveText, FileText;
};

struct TParameterRow {
  TParameter* Parameter = nullptr;
  std::string Name, Value, Default, Min, Max, Attr, UPID;
  int32_t Image = -1;
  bool Writable = false;
};

class TParameterViewModel {
 public:
  enum TRequest : uint8_t { rqRebuild = 1, rqRead = 2, rqWrite = 4 };
  enum TPhase : uint8_t { phIdle = 0, phRead = 1, phWrite = 2 };
  enum TImage : int32_t { imOff = 0, imOn = 1, imRadioOff = 2, imRadioOn = 3, imWhileRunning = 59 };
  static constexpr int kMaxRetries = 3;
  static constexpr const char* kNotValid = "***";

  // userName: the device's "UserName" ("DEVELOPER" in any case sees what a
  // developer may). unitSystem gives the engineer's unit system on demand.
  TParameterViewModel(TParameterService& service, const TParameter& directory, const std::string& userName,
                      std::function<TUnitSystem()> unitSystem, const TParameterManager* manager = nullptr);
  ~TParameterViewModel();
  TParameterViewModel(const TParameterViewModel&) = delete;
  TParameterViewModel& operator=(const TParameterViewModel&) = delete;

  // Empty while the tree the rows were made from is gone (a logout, a new
  // login): a rebuild is on its way then.
  const std::vector<TParameterRow>& Rows() const;
  int Selected() const { return selected_; }
  void Select(int row);
  // The selected parameter's path ("Path: ..."), for the status bar.
  std::string Path() const;
  // The editor: the selected value's text, editable when it may be written.
  const std::string& EditText() const { return editText_; }
  bool EditEnabled() const { return editEnabled_; }

  // Enter in the editor: writes text to the selected parameter.
  void Enter(const std::string& text);
  // Escape in the editor: back to the selected value's text.
  void Cancel();
  // Double-click or Enter on a row: a writable boolean is toggled at once
  // (true); otherwise the editor should take the focus (false).
  bool Activate(int row);
  // A printable key typed in the list: the editor starts with it. False
  // when the selected parameter cannot be written.
  bool StartEditing(char key);
  void ToggleDetails();
  bool ShowDetails() const { return client_.ShowDetails; }
  // Widths of the seven columns as the window should set them.
  std::array<int, TParameterClient::kColumns> ColumnWidths() const;
  // The window's widths, kept when details are shown.
  void KeepWidths(const std::array<int, TParameterClient::kColumns>& widths);

  // --- Parameter sets (files through storage, texts in SI).
  // A get or set of a parameter set is under way: another is refused.
  bool SetOperationRunning() const { return set_.State() != TParameterTreeData::tsIdle; }
  // Reads a set file; raises naming what is wrong, and nothing is kept then.
  void ReadSet(const std::string& url);
  const TParameterTreeData& LoadedSet() const { return set_; }
  // The loaded set's values that differ from the drive's, and the names
  // the drive's tree does not have (DriveText empty).
  std::vector<TSetDifference> Differences() const;
  // Writes the loaded set (only the differing values when asked) to the
  // drive; done follows the write. False, and nothing done, while a set
  // operation runs.
  bool WriteSet(bool onlyDifferences, std::function<void()> done);
  // Collects the class directory's set and saves it to url; done follows
  // the save. False while a set operation runs.
  bool SaveClass(const std::string& classCaption, const std::string& url, std::function<void()> done);
  // Class directory captions, for the choice of what to save.
  std::vector<std::string> ClassCaptions() const;
  void SetStorage(TStorageManager* storage) { storage_ = storage; }

  uint8_t UserMask() const { return userMask_; }
  uint32_t EditMask() const { return editMask_; }
  uint8_t Requests() const { return requests_; }
  uint8_t Phase() const { return phase_; }
  int Retries() const { return retries_; }
  // The directory shown, looked up by name: nullptr once its tree is gone.
  TParameter* Directory() const;
  TParameterService& Service() const { return service_; }

  std::function<void()> OnChanged;                        // rows, selection or editor changed
  std::function<void(const std::string& text)> OnError;  // a message box

 private:
  void Request(uint8_t bits);
  void Serve();
  void Rebuild();
  void RefreshValues();
  void Read();
  void Write();
  void ShowSelection();
  std::string ValueText(const TParameter& p) const;
  void Changed();
  bool RowsCurrent() const;

  TParameterService& service_;
  std::string directoryName_;
  uint64_t treeGeneration_ = 0;  // of the tree the rows point into
  std::function<TUnitSystem()> unitSystem_;
  TParameterClient client_;
  uint8_t userMask_ = 3;
  uint32_t editMask_ = 0;
  uint8_t requests_ = 0;
  uint8_t phase_ = phIdle;
  int retries_ = 0;
  std::vector<TParameterRow> rows_;
  int selected_ = -1;
  std::string editText_;
  bool editEnabled_ = false;
  TParameter* writeParameter_ = nullptr;
  std::string writeText_;
  TParameterTreeData set_;
  TStorageManager* storage_ = nullptr;
};
