/*
 * Holds the dialog's state. Every setter calls Changed, so a window, if one was made, can repaint.
 */
#include "loader/LoaderDialog.h"

#include <algorithm>

namespace {
TLoaderDialog::FormMaker& Maker() {
  // The maker is shared by every dialog.
  static TLoaderDialog::FormMaker maker;
  return maker;
}
}  // namespace

void TLoaderDialog::SetFormMaker(FormMaker maker) { Maker() = std::move(maker); }

void TLoaderDialog::Changed() {
  if (OnChanged) OnChanged();
}

void TLoaderDialog::Show() {
  // The window is made once per dialog and only when a maker is set; form_ keeps it alive.
  if (!form_ && Maker()) form_ = Maker()(*this);
  Visible = true;
  Changed();
}

void TLoaderDialog::Hide() {
  Visible = false;
  Changed();
}

void TLoaderDialog::PressButton() {
  if (OnButton) OnButton();
}

void TLoaderDialog::SetAction(std::string text) {
  Action = std::move(text);
  Changed();
}

void TLoaderDialog::SetProgress(int32_t percent) {
  // For example, 130 shows as 100 and -5 shows as 0.
  Progress = std::clamp(percent, 0, 100);
  Changed();
}

void TLoaderDialog::AddLog(std::string text) {
  Log.push_back(std::move(text));
  Changed();
}

void TLoaderDialog::ClearFor(std::string caption) {
  Caption = std::move(caption);
  Action.clear();
  Log.clear();
  Progress = 0;
  // A new client can be aborted until the button is set otherwise.
  ButtonText = kAbort;
  Changed();
}

void TLoaderDialog::SetButton(const char* text) {
  ButtonText = text;
  Changed();
}
