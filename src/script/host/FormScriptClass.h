#pragma once
// "Form": a window a script builds and fills with controls by name, shown
// modally (Execute) or not (Show), with a wait for the next button click or
// close (WaitButton). The user's clicks and closes continue that wait and,
// when the script gave an event ID, go to the program's event dispatcher as
// event dictionaries. The waiting script is remembered by its task, never
// by pointer: a click after the run ended or was aborted goes nowhere.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/host/HostClassBase.h"
#include "script/host/HostWait.h"
#include "script/host/ScriptForm.h"

class TFormScriptInstance {
 public:
  static constexpr const char* kScriptName = "TFormScriptClass";
  using TMethodEntry = THostClassOf<TFormScriptInstance>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  // Pops height, width and caption.
  TFormScriptInstance(const THostEnvironment& environment, TContextInterface& context);
  TFormScriptInstance(const TFormScriptInstance&) = delete;
  TFormScriptInstance& operator=(const TFormScriptInstance&) = delete;

  void Execute(TContextInterface& c);
  void Show(TContextInterface& c);
  void Hide(TContextInterface& c);
  void AddLabel(TContextInterface& c);
  void AddEdit(TContextInterface& c);
  void AddButton(TContextInterface& c);
  void WaitButton(TContextInterface& c);
  void GetStrVal(TContextInterface& c);
  void SetStrVal(TContextInterface& c);
  void GetIntVal(TContextInterface& c);
  void SetIntVal(TContextInterface& c);
  void AddGroup(TContextInterface& c);
  void AddCheck(TContextInterface& c);
  void AddRadio(TContextInterface& c);
  void Enable(TContextInterface& c);
  void SetEditSize(TContextInterface& c);
  void SetButtonSize(TContextInterface& c);
  void SetCheckSize(TContextInterface& c);
  void SetRadioSize(TContextInterface& c);
  void AddCombo(TContextInterface& c);
  void SetComboSize(TContextInterface& c);
  void AddString(TContextInterface& c);
  void SetOnFormEvent(TContextInterface& c);
  void SetBorderStyle(TContextInterface& c);
  void GetSize(TContextInterface& c);
  void SetSize(TContextInterface& c);
  void GetPosition(TContextInterface& c);
  void SetPosition(TContextInterface& c);
  void Visible(TContextInterface& c);

 private:
  // Pops top, left, then the kind's own operands through takeOwn, then
  // parent and name, and adds the control.
  void AddControl(TContextInterface& c, const char* method, TFormControl control,
                  const std::function<void(TFormControl&)>& takeOwn = nullptr);
  // A check box or radio button: pops checked and caption between the
  // position and the parent.
  void AddBox(TContextInterface& c, const char* method, TFormControlKind kind, TControlSize size);
  // The named control; none: "<class>.<method>: control with name '<name>' not found".
  size_t Need(const char* method, const std::string& name) const;
  void PopDefaultSize(TContextInterface& c, const char* method, TControlSize& size);
  void OnUserEvent(const TFormEvent& event);
  void Deliver(const TFormEvent& event);

  const THostEnvironment& environment_;
  std::unique_ptr<TScriptForm> form_;
  THostWait wait_;
  int64_t eventId_ = 0;
};

using TFormScriptClass = THostClassOf<TFormScriptInstance>;
