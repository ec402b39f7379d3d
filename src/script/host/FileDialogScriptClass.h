#pragma once
// "FileDialog": an open or save dialog a script sets up (file name, filter,
// default extension, title) and runs. The windowed program answers with its
// own dialog; without windows the choice comes from the environment
// variable DRAVONETH_FILEDIALOG (a file name: confirmed with it; unset or
// empty: cancelled), so scripts that ask for a file run unattended too.
#include <functional>
#include <string>
#include <vector>

#include "script/host/HostClassBase.h"

// What a dialog is asked: the filter in the program's form
// ("Text|*.txt|All|*.*").
struct TFileDialogRequest {
  bool save = false;
  std::string fileName;
  std::string filter;
  std::string defaultExt;
  std::string title;
};

class TFileDialogInstance {
 public:
  static constexpr const char* kScriptName = "TFileDlgScriptClass";
  static constexpr const char* kChoiceVariable = "DRAVONETH_FILEDIALOG";
  using TMethodEntry = THostClassOf<TFileDialogInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  // Answers whether the user confirmed; sets the request's file name then.
  using Runner = std::function<bool(TFileDialogRequest&)>;
  // The windowed program's dialog; none: the environment's choice.
  static void SetRunner(Runner runner);

  // Pops the kind: 0 open, 1 save.
  TFileDialogInstance(const THostEnvironment& environment, TContextInterface& context);

  const TFileDialogRequest& Request() const { return request_; }

  void Execute(TContextInterface& c);
  void Clear(TContextInterface& c);
  void SetFileName(TContextInterface& c);
  void GetFileName(TContextInterface& c);
  void AddFilter(TContextInterface& c);
  void SetDefExt(TContextInterface& c);
  void SetTitle(TContextInterface& c);

 private:
  TFileDialogRequest request_;
};

using TFileDialogScriptClass = THostClassOf<TFileDialogInstance>;
