#pragma once
// "LogMemo": a script's log window (TLogMemo) by method index. Closing the
// window by the user aborts the calling script when it asked for that, but
// only while that script task still runs: the task is remembered by its ID,
// never by pointer.
#include <vector>

#include "script/host/HostClassBase.h"
#include "script/host/LogMemo.h"

class TLogMemoInstance {
 public:
  static constexpr const char* kScriptName = "TLogMemoScriptClass";
  using TMethodEntry = THostClassOf<TLogMemoInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  // The task to abort on close is looked up in the environment's script
  // task manager (none: closing never aborts).
  TLogMemoInstance(const THostEnvironment& environment, TContextInterface&) : environment_(environment) {}
  ~TLogMemoInstance() { memo_.Release(); }
  TLogMemoInstance(const TLogMemoInstance&) = delete;
  TLogMemoInstance& operator=(const TLogMemoInstance&) = delete;

  TLogMemo& Memo() { return memo_; }

  void Log(TContextInterface& c);
  void Clear(TContextInterface& c);
  void Show(TContextInterface& c);
  void Hide(TContextInterface& c);
  void SetCaption(TContextInterface& c);
  void GetCaption(TContextInterface& c);
  void SetFontName(TContextInterface& c);
  void GetFontName(TContextInterface& c);
  void SetFontSize(TContextInterface& c);
  void GetFontSize(TContextInterface& c);
  void SetFontStyle(TContextInterface& c);
  void GetFontStyle(TContextInterface& c);
  void SetSize(TContextInterface& c);
  void GetSize(TContextInterface& c);
  void SetPosition(TContextInterface& c);
  void GetPosition(TContextInterface& c);
  void Remain(TContextInterface& c);
  void Close(TContextInterface& c);
  void ShowStatusBar(TContextInterface& c);
  void SetStatusMsg(TContextInterface& c);
  void ShowProgressPanel(TContextInterface& c);
  void SetActionText(TContextInterface& c);
  void SetProgress(TContextInterface& c);
  void AbortScriptOnWindowClose(TContextInterface& c);
  void AddToLine(TContextInterface& c);
  void SetUseRichEdit(TContextInterface& c);
  void SetFontColor(TContextInterface& c);
  void GetFontColor(TContextInterface& c);

 private:
  template <typename Change>
  void ChangeFont(Change change);

  const THostEnvironment& environment_;
  TLogMemo memo_;
};

using TLogMemoScriptClass = THostClassOf<TLogMemoInstance>;
