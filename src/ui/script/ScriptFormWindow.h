#pragma once
// The window of a script-built form ("Form"): absolutely placed controls on
// a canvas that scrolls vertically, named as the script named them. It
// mirrors its TScriptForm model and reports what the user does: clicks,
// texts, ticks, selections, moves and closes. A modal run is a nested event
// loop of its own, ended by the model (a button with a modal result) or by
// a close; shown without it, the window is never closed by a modal result.
#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <vector>

#include "script/host/ScriptForm.h"

class QEventLoop;

class TScriptFormWindow final : public QDialog, public IScriptFormView {
 public:
  explicit TScriptFormWindow(TScriptForm& model);
  ~TScriptFormWindow() override;

  void AddControl(size_t index, const TFormControl& control) override;
  void UpdateControl(size_t index, const TFormControl& control) override;
  void SetCaption(const std::string& caption) override;
  void SetGeometry(int64_t top, int64_t left, int64_t height, int64_t width) override;
  void SetBorder(TFormBorder border) override;
  void SetShown(bool shown) override;
  int64_t RunModal() override;
  void EndModal(int64_t result) override;
  void Dispose() override;

  // The control the model has at index.
  QWidget* Control(size_t index) const { return controls_.at(index); }

  // Escape clicks the cancel button (modal result 2), when there is one.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(QWidget& widget, const TFormControl& control);
  void ReportGeometry();
  void FitCanvas();

  TScriptForm* model_;
  QScrollArea* scroll_;
  QWidget* canvas_;
  std::vector<QWidget*> controls_;
  QEventLoop* loop_ = nullptr;
  int64_t modalResult_ = kModalCancel;
  TFormBorder border_ = TFormBorder::Sizeable;
  bool applying_ = false;
};

// Points the Form host class at these windows and the FileDialog host class
// at the program's file dialog; RemoveQtScriptForms (before the
// application goes) stops that.
void InstallQtScriptForms();
void RemoveQtScriptForms();
