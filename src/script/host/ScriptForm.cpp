/*
 * Keeps a script's form as a model apart from its window: caption, geometry, border and the list
 * of controls. These are mirrored to an optional view made by one process-wide factory. Each
 * setter stores the value and then tells the view. The User* methods take in what the window
 * already shows without calling back to it; clicks and closes are passed on to the script as
 * events. Controls are addressed by their index in the order they were added, and found by name
 * through platform::AsciiEquals. A shared alive flag lets Execute detect that the form was
 * destroyed during its modal loop.
 */
#include "script/host/ScriptForm.h"

#include <memory>
#include <utility>

#include "platform/AsciiText.h"
#include "runtime/Exception.h"

namespace {

TScriptForm::ViewFactory& Factory() {
  // One factory serves every form; without one, forms have no view and Execute returns
  // kModalCancel at once.
  static TScriptForm::ViewFactory factory;
  return factory;
}

}  // namespace

void TScriptForm::SetViewFactory(ViewFactory factory) { Factory() = std::move(factory); }

TScriptForm::TScriptForm(std::string caption, int64_t height, int64_t width)
    : caption_(std::move(caption)),
      top_((kScreenHeight - height) / 2),
      left_((kScreenWidth - width) / 2),
      height_(height),
      width_(width) {
  if (Factory()) view_ = Factory()(*this);
}

TScriptForm::~TScriptForm() {
  *alive_ = false;
  onEvent_ = nullptr;
  if (view_ == nullptr) return;
  // A modal loop that is still running is ended with cancel before the view is disposed.
  if (modal_) view_->EndModal(kModalCancel);
  // view_ is cleared before Dispose runs, so anything reaching this form during Dispose finds no
  // view.
  std::exchange(view_, nullptr)->Dispose();
}

int64_t TScriptForm::Execute() {
  // Once placed, later SetSize calls no longer re-centre the form.
  placed_ = true;
  if (view_ == nullptr) return kModalCancel;
  // A local copy of the flag is held, because the member alive_ dies with the form.
  const std::shared_ptr<bool> alive = alive_;
  modal_ = true;
  shown_ = true;
  const int64_t result = view_->RunModal();
  // The nested loop may have run whatever freed this model.
  if (!*alive) return kModalCancel;
  modal_ = false;
  shown_ = false;
  return result;
}

void TScriptForm::Show() {
  shown_ = true;
  placed_ = true;
  if (view_) view_->SetShown(true);
}

void TScriptForm::Hide() {
  shown_ = false;
  if (view_) view_->SetShown(false);
}

void TScriptForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (view_) view_->SetCaption(caption_);
}

void TScriptForm::SetSize(int64_t height, int64_t width) {
  if (!placed_) {
    // Until the form is placed, a size change keeps it centred: growing from 200 to 300 high moves
    // top up by 50.
    top_ += (height_ - height) / 2;
    left_ += (width_ - width) / 2;
  }
  height_ = height;
  width_ = width;
  if (view_) view_->SetGeometry(top_, left_, height_, width_);
}

void TScriptForm::SetPosition(int64_t top, int64_t left) {
  placed_ = true;
  top_ = top;
  left_ = left;
  if (view_) view_->SetGeometry(top_, left_, height_, width_);
}

void TScriptForm::SetBorder(TFormBorder border) {
  border_ = border;
  if (view_) view_->SetBorder(border_);
}

size_t TScriptForm::Add(TFormControl control, const std::string& parent, const std::string& who) {
  // A duplicate name throws and nothing is added; unnamed controls may repeat, since IndexOf finds
  // nothing for an empty name.
  if (!control.name.empty() && IndexOf(control.name))
    throw Exception(who + ": control with name '" + control.name + "' already exists");
  control.parent.reset();
  // The parent is kept only when it names a Group; any other or unknown parent leaves the control
  // at the top level.
  if (const std::optional<size_t> group = IndexOf(parent); group && controls_[*group].kind == TFormControlKind::Group)
    control.parent = group;
  controls_.push_back(std::move(control));
  const size_t index = controls_.size() - 1;
  // The view gets the new control first; each sibling that is then unchecked is updated in the
  // view too.
  if (view_) view_->AddControl(index, controls_[index]);
  if (controls_[index].kind == TFormControlKind::Radio && controls_[index].checked) UncheckOtherRadios(index);
  return index;
}

std::optional<size_t> TScriptForm::IndexOf(const std::string& name) const {
  if (name.empty()) return std::nullopt;  // unnamed controls cannot be addressed
  for (size_t i = 0; i < controls_.size(); ++i)
    if (platform::AsciiEquals(controls_[i].name, name)) return i;
  return std::nullopt;
}

const TFormControl* TScriptForm::Find(const std::string& name) const {
  const std::optional<size_t> index = IndexOf(name);
  return index ? &controls_[*index] : nullptr;
}

void TScriptForm::Change(size_t index, const std::function<void(TFormControl&)>& change) {
  TFormControl& control = controls_.at(index);
  change(control);
  if (view_) view_->UpdateControl(index, control);
  if (control.kind == TFormControlKind::Radio && control.checked) UncheckOtherRadios(index);
}

void TScriptForm::UncheckOtherRadios(size_t index, bool updateView) {
  for (size_t i = 0; i < controls_.size(); ++i) {
    TFormControl& other = controls_[i];
    // Radios form a group by sharing one parent, and those with no parent form a single top-level
    // group.
    if (i == index || other.kind != TFormControlKind::Radio || !other.checked ||
        other.parent != controls_[index].parent)
      continue;
    other.checked = false;
    if (updateView && view_) view_->UpdateControl(i, other);
  }
}

const TFormControl* TScriptForm::LastButton() const { return lastButton_ ? &controls_[*lastButton_] : nullptr; }

void TScriptForm::Notify(const TFormEvent& event) {
  if (onEvent_) onEvent_(event);
}

// A modal result ends only a modal run: a window shown with Show stays.
void TScriptForm::UserClick(const std::string& buttonName) {
  const std::optional<size_t> index = IndexOf(buttonName);
  // Unknown names and non-buttons are ignored, and lastButton_ stays as it was.
  if (!index || controls_[*index].kind != TFormControlKind::Button) return;
  lastButton_ = index;
  const TFormControl& button = controls_[*index];
  const TFormEvent event{"ButtonClick", button.name, button.modalResult};
  // The modal run ends before the event is passed on; a modalResult of 0 leaves the modal run
  // going.
  if (modal_ && button.modalResult != 0 && view_) view_->EndModal(button.modalResult);
  Notify(event);
}

void TScriptForm::UserClose() {
  shown_ = false;
  Notify({"FormClose", {}, 0});
}

void TScriptForm::UserFormClick() { Notify({"FormClick", {}, 0}); }
void TScriptForm::UserDeactivate() { Notify({"FormDeactivate", {}, 0}); }

// The window shows these already: the model only takes them in (a radio
// button's siblings were unchecked by the window too).
void TScriptForm::UserText(const std::string& name, const std::string& text) {
  if (const std::optional<size_t> index = IndexOf(name)) controls_[*index].text = text;
}

void TScriptForm::UserChecked(const std::string& name, bool checked) {
  const std::optional<size_t> index = IndexOf(name);
  if (!index) return;
  controls_[*index].checked = checked;
  // The view is not updated here because the window has already unchecked the siblings.
  if (checked && controls_[*index].kind == TFormControlKind::Radio) UncheckOtherRadios(*index, false);
}

void TScriptForm::UserSelected(const std::string& name, int64_t index) {
  if (const std::optional<size_t> at = IndexOf(name)) controls_[*at].selected = index;
}

void TScriptForm::UserGeometry(int64_t top, int64_t left, int64_t height, int64_t width) {
  // The window reports its own move or resize; nothing is sent back to the view.
  top_ = top;
  left_ = left;
  height_ = height;
  width_ = width;
}
