/*
 * Shows a script-built form as a dialog whose controls sit at absolute positions on a canvas
 * inside a vertically scrolling area. The model pushes its state in through the IScriptFormView
 * methods, and the window reports what the user does through the model's User* calls. The
 * applying_ flag is raised for the span of each model-driven change. This keeps the signals and
 * move or resize events that such a change emits from being echoed back to the model. RunModal
 * nests its own event loop, which EndModal, SetShown(false), closing, Dispose or destruction ends.
 */
#include "ui/script/ScriptFormWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "script/host/FileDialogScriptClass.h"
#include "ui/QtText.h"
#include "ui/shell/QtFileDialog.h"

namespace {

// Guards against the echo of a change the model itself made.
class TApplying {
 public:
  // The previous value is restored rather than cleared, so an inner guard ending inside an outer
  // one leaves the flag raised until the outer guard ends too.
  explicit TApplying(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~TApplying() { flag_ = was_; }

 private:
  bool& flag_;
  bool was_;
};

// Narrows a 64-bit model value into QWidget's coordinate range, so a huge or negative value is
// clamped instead of wrapping; for example, 5,000,000,000 becomes QWIDGETSIZE_MAX.
int ToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

}  // namespace

TScriptFormWindow::TScriptFormWindow(TScriptForm& model) : model_(&model) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  canvas_ = new QWidget;
  canvas_->setObjectName("Canvas");
  // The filter lets eventFilter see presses on the bare canvas, which become the model's form
  // clicks.
  canvas_->installEventFilter(this);
  scroll_->setWidget(canvas_);
  layout->addWidget(scroll_);
  setWindowTitle(ToQt(model.Caption()));
  // Centred on the real screen; the model learns where.
  QRect area(0, 0, ToInt(model.Width()), ToInt(model.Height()));
  // Without a primary screen the rectangle stays at the origin.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) area.moveCenter(screen->availableGeometry().center());
  {
    // The guard keeps the move and resize events from setGeometry from reporting half-updated
    // geometry; the final area is reported once, explicitly, just below.
    TApplying applying(applying_);
    setGeometry(area);
  }
  model.UserGeometry(area.top(), area.left(), area.height(), area.width());
  // Controls are added in the model's order, so a control's parent index must already be in
  // controls_; otherwise controls_.at throws.
  for (size_t i = 0; i < model.Controls().size(); ++i) AddControl(i, model.Controls()[i]);
  // SetBorder returns at once for the default Sizeable border, so only a single or dialog border
  // rebuilds the window flags here.
  SetBorder(model.Border());
  SetShown(model.Shown());
}

TScriptFormWindow::~TScriptFormWindow() {
  // Quitting the loop lets a pending RunModal return; its QPointer is then null, so it returns
  // Cancel without touching this deleted object.
  if (loop_ != nullptr) loop_->quit();
}

void TScriptFormWindow::AddControl(size_t index, const TFormControl& control) {
  QWidget* parent = control.parent ? controls_.at(*control.parent) : canvas_;
  QWidget* widget = nullptr;
  // The name is copied into each callback, because the control reference passed in need not
  // outlive this call.
  const std::string name = control.name;
  switch (control.kind) {
    case TFormControlKind::Label:
      widget = new QLabel(parent);
      break;
    case TFormControlKind::Edit: {
      auto* edit = new QLineEdit(parent);
      // textEdited is emitted only for user edits and not for setText, so this callback needs no
      // applying_ check.
      connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) {
        if (model_ != nullptr) model_->UserText(name, FromQt(text));
      });
      widget = edit;
      break;
    }
    case TFormControlKind::Button: {
      auto* button = new QPushButton(parent);
      button->setAutoDefault(false);
      // autoDefault is off so focus moving between buttons does not shift the default; only a
      // button whose modal result is OK answers Enter.
      button->setDefault(control.modalResult == kModalOk);
      connect(button, &QPushButton::clicked, this, [this, name] {
        if (model_ != nullptr) model_->UserClick(name);
      });
      widget = button;
      break;
    }
    case TFormControlKind::Check:
    case TFormControlKind::Radio: {
      QAbstractButton* box = control.kind == TFormControlKind::Check ? static_cast<QAbstractButton*>(new QCheckBox(parent))
                                                                     : new QRadioButton(parent);
      // toggled also fires for setChecked in Apply, hence the applying_ check.
      connect(box, &QAbstractButton::toggled, this, [this, name](bool checked) {
        if (model_ != nullptr && !applying_) model_->UserChecked(name, checked);
      });
      widget = box;
      break;
    }
    case TFormControlKind::Group:
      widget = new QGroupBox(parent);
      break;
    case TFormControlKind::Combo: {
      auto* combo = new QComboBox(parent);
      // clear, addItems and setCurrentIndex in Apply all emit this signal, so the applying_ check
      // keeps them from reaching the model as user selections.
      connect(combo, &QComboBox::currentIndexChanged, this, [this, name](int selected) {
        if (model_ != nullptr && !applying_) model_->UserSelected(name, selected);
      });
      widget = combo;
      break;
    }
  }
  widget->setObjectName(ToQt(control.name));
  widget->move(ToInt(control.left), ToInt(control.top));
  // Grows the list to fit the index, leaving any skipped slots null.
  if (controls_.size() <= index) controls_.resize(index + 1, nullptr);
  controls_[index] = widget;
  // Apply runs before the resize: a label's size comes from adjustSize on its text, while every
  // other kind then takes the model's width and height.
  Apply(*widget, control);
  if (control.kind != TFormControlKind::Label) widget->resize(ToInt(control.width), ToInt(control.height));
  widget->show();
  // Refitted after every added control, so the canvas grows to hold the lowest one.
  FitCanvas();
}

void TScriptFormWindow::UpdateControl(size_t index, const TFormControl& control) {
  // controls_.at throws for an index that AddControl never filled.
  Apply(*controls_.at(index), control);
}

void TScriptFormWindow::Apply(QWidget& widget, const TFormControl& control) {
  TApplying applying(applying_);
  const QString text = ToQt(control.text);
  switch (control.kind) {
    case TFormControlKind::Label: {
      auto& label = static_cast<QLabel&>(widget);
      label.setText(text);
      label.adjustSize();  // a label's size follows its text
      break;
    }
    case TFormControlKind::Edit: {
      auto& edit = static_cast<QLineEdit&>(widget);
      // setText moves the cursor to the end, so an update that carries the text the user just
      // typed is skipped to leave the cursor where it is.
      if (edit.text() != text) edit.setText(text);
      break;
    }
    case TFormControlKind::Button:
      static_cast<QPushButton&>(widget).setText(text);
      break;
    case TFormControlKind::Check:
    case TFormControlKind::Radio: {
      auto& box = static_cast<QAbstractButton&>(widget);
      box.setText(text);
      // An exclusive radio button refuses to be unchecked directly.
      const bool exclusive = box.autoExclusive();
      box.setAutoExclusive(false);
      box.setChecked(control.checked);
      box.setAutoExclusive(exclusive);
      break;
    }
    case TFormControlKind::Group:
      static_cast<QGroupBox&>(widget).setTitle(text);
      break;
    case TFormControlKind::Combo: {
      auto& combo = static_cast<QComboBox&>(widget);
      QStringList items;
      for (const std::string& item : control.items) items << ToQt(item);
      QStringList shown;
      for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
      // The list is rebuilt only when its items differ, so an update that changes only the
      // selection keeps the existing items.
      if (shown != items) {
        combo.clear();
        combo.addItems(items);
      }
      combo.setCurrentIndex(static_cast<int>(control.selected));
      break;
    }
  }
  // Enabled and visible are applied last, for every kind of control.
  widget.setEnabled(control.enabled);
  widget.setVisible(control.visible);
}

// The canvas holds every control; the view makes it as wide as itself and
// at least as tall as its lowest control, so the view scrolls vertically.
void TScriptFormWindow::FitCanvas() { canvas_->setMinimumHeight(std::max(0, canvas_->childrenRect().bottom() + 1)); }

void TScriptFormWindow::SetCaption(const std::string& caption) { setWindowTitle(ToQt(caption)); }

void TScriptFormWindow::SetGeometry(int64_t top, int64_t left, int64_t height, int64_t width) {
  TApplying applying(applying_);
  // A non-sizeable window gets its new fixed size first; otherwise the old fixed minimum and
  // maximum would clamp the setGeometry below.
  if (border_ != TFormBorder::Sizeable) setFixedSize(ToInt(width), ToInt(height));
  setGeometry(ToInt(left), ToInt(top), ToInt(width), ToInt(height));
}

// A single or dialog border cannot be resized by the user; a dialog border
// has no minimise or maximise button either.
void TScriptFormWindow::SetBorder(TFormBorder border) {
  if (border == border_) return;
  border_ = border;
  // setWindowFlags hides the window, so its visibility and geometry are captured first and
  // restored afterwards.
  const bool wasVisible = isVisible();
  const QRect area = geometry();
  TApplying applying(applying_);
  Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (border != TFormBorder::Dialog) flags |= Qt::WindowMinMaxButtonsHint;
  setWindowFlags(border == TFormBorder::Dialog ? (flags | Qt::Dialog) : flags);
  if (border == TFormBorder::Sizeable) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    setFixedSize(area.size());
  }
  setGeometry(area);
  if (wasVisible) show();
}

void TScriptFormWindow::SetShown(bool shown) {
  // Hiding a window in a modal run first ends that run with Cancel.
  if (!shown && loop_ != nullptr) EndModal(kModalCancel);
  setVisible(shown);
}

// Modality is set while hidden: a visible window does not take it.
int64_t TScriptFormWindow::RunModal() {
  // The window may be destroyed while the nested loop runs; the QPointer turns null then.
  const QPointer<TScriptFormWindow> self(this);
  hide();
  setWindowModality(Qt::ApplicationModal);
  show();
  QEventLoop loop;
  loop_ = &loop;
  // Reset so that a loop ended without EndModal, by Dispose or destruction, yields Cancel.
  modalResult_ = kModalCancel;
  loop.exec(QEventLoop::DialogExec);
  // Members of a destroyed window must not be touched, so this returns at once.
  if (!self) return kModalCancel;
  loop_ = nullptr;
  // A modal run always leaves the window hidden and non-modal again.
  hide();
  setWindowModality(Qt::NonModal);
  return modalResult_;
}

void TScriptFormWindow::EndModal(int64_t result) {
  // Outside a run only the result is stored, and the next RunModal resets it, so the call then has
  // no effect.
  modalResult_ = result;
  if (loop_ != nullptr) loop_->quit();
}

void TScriptFormWindow::Dispose() {
  // The model pointer is dropped first, so signals from hiding or deleting the window no longer
  // reach the model.
  model_ = nullptr;
  if (loop_ != nullptr) loop_->quit();
  hide();
  deleteLater();
}

void TScriptFormWindow::reject() {
  // Searches in model order and clicks the first visible, enabled Cancel button, so the click goes
  // through its own handler to UserClick. Without such a button, Escape does nothing.
  if (model_ == nullptr) return;
  for (size_t i = 0; i < controls_.size() && i < model_->Controls().size(); ++i) {
    const TFormControl& control = model_->Controls()[i];
    if (control.kind == TFormControlKind::Button && control.modalResult == kModalCancel && controls_[i]->isVisible() &&
        controls_[i]->isEnabled()) {
      static_cast<QPushButton*>(controls_[i])->click();
      return;
    }
  }
}

// Closing is always allowed: the window hides, a modal run ends with
// Cancel, and the model hears of it.
void TScriptFormWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // EndModal overwrites any result already stored, so a close always ends a modal run with Cancel.
  if (loop_ != nullptr) EndModal(kModalCancel);
  if (model_ != nullptr) model_->UserClose();
}

void TScriptFormWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Only a visible window losing activation counts as a deactivation.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && model_ != nullptr)
    model_->UserDeactivate();
}

// A click on the window itself, not on one of its controls (a press that a
// control passes on to its parent reaches the canvas too).
bool TScriptFormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas_ && event->type() == QEvent::MouseButtonPress && model_ != nullptr) {
    const auto* press = static_cast<QMouseEvent*>(event);
    // childAt returns null only over bare canvas, so presses on controls are not reported as form
    // clicks.
    if (press->button() == Qt::LeftButton && canvas_->childAt(press->position().toPoint()) == nullptr)
      model_->UserFormClick();
  }
  // The event is always passed on, so the canvas still handles it normally.
  return QDialog::eventFilter(watched, event);
}

void TScriptFormWindow::ReportGeometry() {
  // Changes made by the model itself are not reported back to it.
  if (model_ == nullptr || applying_) return;
  const QRect area = geometry();
  model_->UserGeometry(area.top(), area.left(), area.height(), area.width());
}

void TScriptFormWindow::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // Move and resize each report the whole geometry, so one user action that moves and resizes the
  // window reports twice.
  ReportGeometry();
}

void TScriptFormWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ReportGeometry();
}

namespace {

// Fills the dialog setup from the request, turning the stored path bytes into a QString with
// QFile::decodeName. On acceptance the chosen path is written back into the request and true is
// returned; on cancel the request is left untouched.
bool RunQtFileDialog(TFileDialogRequest& request) {
  TQtFileDialogSetup setup;
  setup.save = request.save;
  setup.filter = ToQt(request.filter);
  setup.defaultExt = ToQt(request.defaultExt);
  setup.title = ToQt(request.title);
  setup.fileName = QFile::decodeName(QByteArray::fromStdString(request.fileName));
  const std::optional<std::string> chosen = AskFileWithDialog(QApplication::activeWindow(), setup);
  if (!chosen) return false;
  request.fileName = *chosen;
  return true;
}

}  // namespace

void InstallQtScriptForms() {
  // Each new Form model gets one of these windows as its view.
  TScriptForm::SetViewFactory([](TScriptForm& model) -> IScriptFormView* { return new TScriptFormWindow(model); });
  TFileDialogInstance::SetRunner(&RunQtFileDialog);
}

void RemoveQtScriptForms() {
  // Clearing both hooks leaves the Form and FileDialog host classes without a window or file
  // dialog.
  TScriptForm::SetViewFactory(nullptr);
  TFileDialogInstance::SetRunner(nullptr);
}
