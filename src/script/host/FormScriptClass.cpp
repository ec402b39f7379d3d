/*
 * Script methods over one TScriptForm per instance. The constructor pops the height, width and
 * caption, and each Add method pops its control's operands, top first, into a TFormControl that is
 * handed to the form. Values are read and written by control name; the name "LastButton" is
 * treated specially when reading and "Caption" when writing. Default sizes live in the form and
 * are copied into each control as it is added. Window events come back through OnUserEvent, which
 * ends a pending WaitButton and forwards the event to the dispatcher under the ID set by
 * SetOnFormEvent.
 */
#include "script/host/FormScriptClass.h"

#include "app/log/DebugLog.h"
#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/NumberText.h"
#include "script/SLDictionary.h"
#include "script/Scalars.h"
#include "script/host/EventDispatcher.h"

namespace {

std::string Who(const char* method) { return std::string(TFormScriptInstance::kScriptName) + "." + method; }

void CheckSize(const char* method, int64_t height, int64_t width) {
  // Zero is allowed; only negative sizes are refused.
  if (height < 0 || width < 0)
    throw Exception(Who(method) + ": invalid size " + std::to_string(height) + " x " + std::to_string(width));
}

// The text of an edit or label as an integer: decimal (or "$" hexadecimal),
// blanks around it allowed.
int64_t TextAsInteger(const std::string& text) {
  // Blanks are trimmed before parsing. Any status other than kOk raises an error under the name
  // GetIntVal, which is the only caller.
  const sltext::IntegerParse parsed = sltext::ParseInteger(platform::TrimBlanks(text));
  if (parsed.status != sltext::ParseStatus::kOk)
    throw Exception(Who("GetIntVal") + ": '" + text + "' is not a valid integer value");
  return parsed.value;
}

bool HasText(TFormControlKind kind) {
  // These are the kinds whose text member is their value. For Check, Radio and Group, GetStrVal
  // gives "".
  return kind == TFormControlKind::Edit || kind == TFormControlKind::Label || kind == TFormControlKind::Button;
}

bool IsBox(TFormControlKind kind) { return kind == TFormControlKind::Check || kind == TFormControlKind::Radio; }

// A new control of that kind and size. (Designated initializers would do,
// but GCC 12 warns of every member they leave to its default.)
TFormControl NewControl(TFormControlKind kind, TControlSize size = {0, 0}) {
  TFormControl control;
  control.kind = kind;
  control.width = size.width;
  control.height = size.height;
  return control;
}

}  // namespace

TFormScriptInstance::TFormScriptInstance(const THostEnvironment& environment, TContextInterface& context)
    : environment_(environment) {
  // Operands, top first: height, width, caption. The size is checked before the form is made.
  const int64_t height = context.PopInteger();
  const int64_t width = context.PopInteger();
  std::string caption = context.PopString();
  CheckSize("Create", height, width);
  form_ = std::make_unique<TScriptForm>(std::move(caption), height, width);
  // The callback captures this. Holding the form in form_ ties its lifetime to this instance's, so
  // the form cannot outlive the object it calls back.
  form_->SetOnEvent([this](const TFormEvent& event) { OnUserEvent(event); });
}

// A click and a close end the wait; every event then goes to the script's
// event ID. A failed delivery cannot be raised into the window's handler
// that reported the event: it is logged, and the click still counts.
void TFormScriptInstance::OnUserEvent(const TFormEvent& event) {
  // The wait is completed before delivery, so a failing delivery cannot leave WaitButton waiting.
  if (event.event == "ButtonClick" || event.event == "FormClose") wait_.Complete();
  try {
    Deliver(event);
  } catch (const std::exception& e) {
    DebugError(e.what());
  }
}

void TFormScriptInstance::Deliver(const TFormEvent& event) {
  // An ID of 0 means the script set none, and the event is dropped without touching the
  // dispatcher.
  if (eventId_ == 0) return;
  TSLRef<TSLDictionary> dictionary(new TSLDictionary(false));
  dictionary->AddObject("Event", new TSLString(false, event.event));
  // Only a click carries the button's name and modal result; other events carry just their name
  // under "Event".
  if (event.event == "ButtonClick") {
    dictionary->AddObject("Name", new TSLString(false, event.name));
    dictionary->AddObject("ModalResult", TSLLongint::New(event.modalResult));
  }
  // Fails when the environment has no event dispatcher, or when Deliver refuses the ID;
  // OnUserEvent catches and logs both.
  environment_.Need<TEventDispatcher>(Who("Deliver"), "event dispatcher").Deliver(eventId_, dictionary.get());
}

void TFormScriptInstance::Execute(TContextInterface& c) { c.PushInteger(form_->Execute()); }
void TFormScriptInstance::Show(TContextInterface&) { form_->Show(); }
void TFormScriptInstance::Hide(TContextInterface&) { form_->Hide(); }

// Without a window nobody can click: the wait ends at once, as a close
// would end it.
void TFormScriptInstance::WaitButton(TContextInterface& c) {
  if (!form_->HasWindow()) {
    form_->UserClose();
    return;
  }
  // The form is shown first, so that the user has something to click while the wait runs.
  if (!form_->Shown()) form_->Show();
  wait_.Begin(c);
}

void TFormScriptInstance::AddControl(TContextInterface& c, const char* method, TFormControl control,
                                     const std::function<void(TFormControl&)>& takeOwn) {
  // Popped top first: top and left, then the kind's own values through takeOwn, then parent and
  // name. An AddButton call therefore pushes name, parent, text, modal result, left and top, in
  // that order.
  control.top = c.PopInteger();
  control.left = c.PopInteger();
  if (takeOwn) takeOwn(control);
  const std::string parent = c.PopString();
  control.name = c.PopString();
  form_->Add(std::move(control), parent, Who(method));
}

void TFormScriptInstance::AddLabel(TContextInterface& c) {
  AddControl(c, "AddLabel", NewControl(TFormControlKind::Label),
             [&](TFormControl& label) { label.text = c.PopString(); });
}

void TFormScriptInstance::AddEdit(TContextInterface& c) {
  const TControlSize size = form_->DefaultSizes().edit;
  AddControl(c, "AddEdit", NewControl(TFormControlKind::Edit, size),
             [&](TFormControl& edit) { edit.text = c.PopString(); });
}

void TFormScriptInstance::AddButton(TContextInterface& c) {
  const TControlSize size = form_->DefaultSizes().button;
  AddControl(c, "AddButton", NewControl(TFormControlKind::Button, size),
             [&](TFormControl& button) {
               // For a button, the modal result lies above its text on the stack.
               button.modalResult = c.PopInteger();
               button.text = c.PopString();
             });
}

void TFormScriptInstance::AddGroup(TContextInterface& c) {
  // A group's own height and width lie above the common operands and are checked first; NewControl
  // takes them width first.
  const int64_t height = c.PopInteger();
  const int64_t width = c.PopInteger();
  CheckSize("AddGroup", height, width);
  AddControl(c, "AddGroup", NewControl(TFormControlKind::Group, {width, height}),
             [&](TFormControl& group) { group.text = c.PopString(); });
}

void TFormScriptInstance::AddBox(TContextInterface& c, const char* method, TFormControlKind kind,
                                 TControlSize size) {
  AddControl(c, method, NewControl(kind, size), [&](TFormControl& box) {
    // Any nonzero value checks the box.
    box.checked = c.PopInteger() != 0;
    box.text = c.PopString();
  });
}

void TFormScriptInstance::AddCheck(TContextInterface& c) {
  AddBox(c, "AddCheck", TFormControlKind::Check, form_->DefaultSizes().check);
}

void TFormScriptInstance::AddRadio(TContextInterface& c) {
  AddBox(c, "AddRadio", TFormControlKind::Radio, form_->DefaultSizes().radio);
}

void TFormScriptInstance::AddCombo(TContextInterface& c) {
  const TControlSize size = form_->DefaultSizes().combo;
  // A combo has no operands of its own; its items come from later AddString calls.
  AddControl(c, "AddCombo", NewControl(TFormControlKind::Combo, size));
}

size_t TFormScriptInstance::Need(const char* method, const std::string& name) const {
  const std::optional<size_t> index = form_->IndexOf(name);
  // Unlike the Get and Set value methods, these callers treat an unknown name as an error.
  if (!index) throw Exception(Who(method) + ": control with name '" + name + "' not found");
  return *index;
}

void TFormScriptInstance::AddString(TContextInterface& c) {
  std::string text = c.PopString();
  const std::string name = c.PopString();
  const size_t index = Need("AddString", name);
  if (form_->Controls()[index].kind != TFormControlKind::Combo)
    throw Exception(Who("AddString") + ": control with name '" + name + "' is not a combo box");
  // Items are appended in call order and the selection is left as it was.
  form_->Change(index, [&](TFormControl& combo) { combo.items.push_back(std::move(text)); });
}

void TFormScriptInstance::GetStrVal(TContextInterface& c) {
  const std::string name = c.PopString();
  // "LastButton" is checked before the controls, so a control with that name is never read here;
  // with no last button the result is "".
  if (platform::AsciiEquals(name, "LastButton")) {
    const TFormControl* button = form_->LastButton();
    c.PushString(button != nullptr ? button->name : "");
    return;
  }
  const TFormControl* control = form_->Find(name);
  // An unknown name gives "" rather than an error.
  if (control == nullptr) {
    c.PushString("");
  } else if (HasText(control->kind)) {
    c.PushString(control->text);
  } else if (control->kind == TFormControlKind::Combo && control->selected >= 0 &&
             control->selected < static_cast<int64_t>(control->items.size())) {
    // Only a selection that lies inside the item list gives an item; -1 gives "".
    c.PushString(control->items[static_cast<size_t>(control->selected)]);
  } else {
    c.PushString("");
  }
}

// "Caption" names the window even when a control has that name.
void TFormScriptInstance::SetStrVal(TContextInterface& c) {
  std::string value = c.PopString();
  const std::string name = c.PopString();
  // Only "Caption" is looked at before the controls.
  if (platform::AsciiEquals(name, "Caption")) {
    form_->SetCaption(value);
    return;
  }
  const std::optional<size_t> index = form_->IndexOf(name);
  // An unknown name is ignored without an error.
  if (!index) return;
  const TFormControl& control = form_->Controls()[*index];
  if (HasText(control.kind)) {
    form_->Change(*index, [&](TFormControl& changed) { changed.text = std::move(value); });
  } else if (control.kind == TFormControlKind::Combo) {
    // Takes the first item equal to the value. With no match, selected stays -1 and the selection
    // is cleared.
    int64_t selected = -1;
    for (size_t i = 0; i < control.items.size() && selected < 0; ++i)
      if (control.items[i] == value) selected = static_cast<int64_t>(i);
    form_->Change(*index, [&](TFormControl& combo) { combo.selected = selected; });
  }
}

void TFormScriptInstance::GetIntVal(TContextInterface& c) {
  const std::string name = c.PopString();
  if (platform::AsciiEquals(name, "LastButton")) {
    const TFormControl* button = form_->LastButton();
    // With no last button, 0 is pushed.
    c.PushInteger(button != nullptr ? button->modalResult : 0);
    return;
  }
  const TFormControl* control = form_->Find(name);
  if (control == nullptr) {
    // An unknown name gives -1, the same value a Group gives.
    c.PushInteger(-1);
    return;
  }
  switch (control->kind) {
    case TFormControlKind::Edit:
    case TFormControlKind::Label:
      // Text that is not an integer, such as "12a", raises an error; " 42 " gives 42.
      c.PushInteger(TextAsInteger(control->text));
      return;
    case TFormControlKind::Button:
      c.PushInteger(control->modalResult);
      return;
    case TFormControlKind::Check:
    case TFormControlKind::Radio:
      c.PushInteger(control->checked ? 1 : 0);
      return;
    case TFormControlKind::Combo:
      c.PushInteger(control->selected);
      return;
    case TFormControlKind::Group:
      c.PushInteger(-1);
      return;
  }
}

void TFormScriptInstance::SetIntVal(TContextInterface& c) {
  const int64_t value = c.PopInteger();
  const std::string name = c.PopString();
  const std::optional<size_t> index = form_->IndexOf(name);
  if (!index) return;
  const TFormControl& control = form_->Controls()[*index];
  // Edit and Label get the value's decimal text; Button and Group are left unchanged.
  if (control.kind == TFormControlKind::Edit || control.kind == TFormControlKind::Label) {
    form_->Change(*index, [&](TFormControl& changed) { changed.text = std::to_string(value); });
  } else if (IsBox(control.kind)) {
    form_->Change(*index, [&](TFormControl& box) { box.checked = value != 0; });
  } else if (control.kind == TFormControlKind::Combo) {
    // -1 is allowed and clears the selection; for a combo with 3 items the range is -1 to 2.
    if (value < -1 || value >= static_cast<int64_t>(control.items.size()))
      throw Exception(Who("SetIntVal") + ": index " + std::to_string(value) + " out of range for '" + control.name +
                      "'");
    form_->Change(*index, [&](TFormControl& combo) { combo.selected = value; });
  }
}

void TFormScriptInstance::Enable(TContextInterface& c) {
  // The flag is on top and the control's name below it; any nonzero value enables the control.
  const bool enabled = c.PopInteger() != 0;
  const size_t index = Need("Enable", c.PopString());
  form_->Change(index, [&](TFormControl& control) { control.enabled = enabled; });
}

void TFormScriptInstance::Visible(TContextInterface& c) {
  const bool visible = c.PopInteger() != 0;
  const size_t index = Need("Visible", c.PopString());
  form_->Change(index, [&](TFormControl& control) { control.visible = visible; });
}

void TFormScriptInstance::PopDefaultSize(TContextInterface& c, const char* method, TControlSize& size) {
  const int64_t height = c.PopInteger();
  const int64_t width = c.PopInteger();
  CheckSize(method, height, width);
  size = {width, height};
}

void TFormScriptInstance::SetEditSize(TContextInterface& c) {
  // Writes straight into the form's default size, so controls added earlier keep the size they
  // were given.
  PopDefaultSize(c, "SetEditSize", form_->DefaultSizes().edit);
}
void TFormScriptInstance::SetButtonSize(TContextInterface& c) {
  PopDefaultSize(c, "SetButtonSize", form_->DefaultSizes().button);
}
void TFormScriptInstance::SetCheckSize(TContextInterface& c) {
  PopDefaultSize(c, "SetCheckSize", form_->DefaultSizes().check);
}
void TFormScriptInstance::SetRadioSize(TContextInterface& c) {
  PopDefaultSize(c, "SetRadioSize", form_->DefaultSizes().radio);
}
void TFormScriptInstance::SetComboSize(TContextInterface& c) {
  PopDefaultSize(c, "SetComboSize", form_->DefaultSizes().combo);
}

// The ID is not checked here. An unknown ID fails only when an event is delivered, and OnUserEvent
// logs that failure.
void TFormScriptInstance::SetOnFormEvent(TContextInterface& c) { eventId_ = c.PopInteger(); }

void TFormScriptInstance::SetBorderStyle(TContextInterface& c) {
  const std::string style = c.PopString();
  // Style text other than "SINGLE" or "DIALOG" is ignored and the border is left as it was.
  if (platform::AsciiEquals(style, "SINGLE"))
    form_->SetBorder(TFormBorder::Single);
  else if (platform::AsciiEquals(style, "DIALOG"))
    form_->SetBorder(TFormBorder::Dialog);
}

// The width ends on top, while SetSize takes the height from the top: the
// two do not mirror each other.
void TFormScriptInstance::GetSize(TContextInterface& c) {
  c.PushInteger(form_->Height());
  c.PushInteger(form_->Width());
}

void TFormScriptInstance::SetSize(TContextInterface& c) {
  // Height on top, width below, the same order as the constructor.
  const int64_t height = c.PopInteger();
  const int64_t width = c.PopInteger();
  CheckSize("SetSize", height, width);
  form_->SetSize(height, width);
}

// The left edge ends on top, while SetPosition takes the top from the top.
void TFormScriptInstance::GetPosition(TContextInterface& c) {
  // The top goes in first, so after the call the left edge is on top of the stack and the top lies
  // below it.
  c.PushInteger(form_->Top());
  c.PushInteger(form_->Left());
}

void TFormScriptInstance::SetPosition(TContextInterface& c) {
  const int64_t top = c.PopInteger();
  const int64_t left = c.PopInteger();
  // No range check is made, so negative positions are passed on to the form.
  form_->SetPosition(top, left);
}

const std::vector<TFormScriptInstance::TMethodEntry>& TFormScriptInstance::Methods() {
  using M = TFormScriptInstance;
  static const std::vector<TMethodEntry> methods = {
      {"Execute", &M::Execute},
      {"Show", &M::Show},
      {"Hide", &M::Hide},
      {"AddLabel", &M::AddLabel},
      {"AddEdit", &M::AddEdit},
      {"AddButton", &M::AddButton},
      {"WaitButton", &M::WaitButton},
      {"GetStrVal", &M::GetStrVal},
      {"SetStrVal", &M::SetStrVal},
      {"GetIntVal", &M::GetIntVal},
      {"SetIntVal", &M::SetIntVal},
      {"AddGroup", &M::AddGroup},
      {"AddCheck", &M::AddCheck},
      {"AddRadio", &M::AddRadio},
      {"Enable", &M::Enable},
      {"SetEditSize", &M::SetEditSize},
      {"SetButtonSize", &M::SetButtonSize},
      {"SetCheckSize", &M::SetCheckSize},
      {"SetRadioSize", &M::SetRadioSize},
      {"AddCombo", &M::AddCombo},
      {"SetComboSize", &M::SetComboSize},
      {"AddString", &M::AddString},
      {"SetOnFormEvent", &M::SetOnFormEvent},
      {"SetBorderStyle", &M::SetBorderStyle},
      {"GetSize", &M::GetSize},
      {"SetSize", &M::SetSize},
      {"GetPosition", &M::GetPosition},
      {"SetPosition", &M::SetPosition},
      {"Visible", &M::Visible},
  };
  return methods;
}
