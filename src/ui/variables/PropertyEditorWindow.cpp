/*
 * A fixed-size tool window drawn by hand: each of its ten rows holds a label, a text field and a
 * drop-down list, with the two editors on the same spot. Paint copies the bound model's rows into
 * the widgets, shows one editor per row by the row's Kind, hides unused rows, and shows or hides
 * the window as the model's Visible says. Edits reach Take through editingFinished, activated or a
 * combo losing focus, and Take hands them to the setter given to Bind. The painting_ flag makes
 * Take ignore signals raised by Paint's own changes, and closing the window tells the model it is
 * no longer visible.
 */
#include "ui/variables/PropertyEditorWindow.h"

#include <QCloseEvent>
#include <QEvent>

#include "ui/QtText.h"
#include "variables/PropertyEditorModel.h"

namespace {

// Pixels around the window's edge and between a label and its editor.
constexpr int kMargin = 4;

}  // namespace

TPropertyInspector::TPropertyInspector() : status_(new QLabel(this)) {
  // Ties the ten-slot array to the model's row count, so a mismatch stops the build instead of
  // indexing past the array.
  static_assert(std::tuple_size_v<decltype(rows_)> == TPropertyInspectorModel::kRows);
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("Property Editor"));
  // Editors start at 4 + 100 + 4 = 108 pixels.
  const int editorX = kMargin + kLabelWidth + kMargin;
  for (int i = 0; i < TPropertyInspectorModel::kRows; ++i) {
    TRow& row = rows_[static_cast<size_t>(i)];
    // Row i starts at 4 + i * 25, so row 2 is at y = 54; a height of 22 leaves a 3-pixel gap below
    // each row.
    const int y = kMargin + i * kRowPitch;
    row.label = new QLabel(this);
    row.label->setGeometry(kMargin, y, kLabelWidth, kRowPitch - 3);
    row.edit = new QLineEdit(this);
    row.edit->setGeometry(editorX, y, kEditorWidth, kRowPitch - 3);
    // The combo covers the same rectangle as the line edit; Paint hides whichever one the row does
    // not use.
    row.combo = new QComboBox(this);
    row.combo->setGeometry(editorX, y, kEditorWidth, kRowPitch - 3);
    // Lets eventFilter see a combo lose focus; the line edit's focus loss already raises
    // editingFinished.
    row.edit->installEventFilter(this);
    row.combo->installEventFilter(this);
    // editingFinished also fires when the field is only left, so the isModified check keeps an
    // untouched field from being written back.
    connect(row.edit, &QLineEdit::editingFinished, this, [this, i] {
      QLineEdit* edit = rows_[static_cast<size_t>(i)].edit;
      if (edit->isModified()) Take(i, edit->text());
    });
    // activated fires only on a user's choice, not on Paint's setCurrentIndex.
    connect(row.combo, &QComboBox::activated, this,
            [this, i](int index) { Take(i, rows_[static_cast<size_t>(i)].combo->itemText(index)); });
  }
  // The status line sits below the last row: 4 + 10 * 25 = 254.
  const int statusY = kMargin + TPropertyInspectorModel::kRows * kRowPitch;
  status_->setGeometry(kMargin, statusY, kLabelWidth + kMargin + kEditorWidth, kRowPitch - 3);
  status_->setFrameShape(QFrame::StyledPanel);
  // 108 + 120 + 4 = 232 wide and 254 + 25 + 4 = 283 high.
  setFixedSize(editorX + kEditorWidth + kMargin, statusY + kRowPitch + kMargin);
  // With no model yet, this hides every row and leaves the window hidden.
  Paint();
}

TPropertyInspector::~TPropertyInspector() = default;

void TPropertyInspector::Bind(TPropertyInspectorModel* model, Setter set) {
  model_ = model;
  set_ = std::move(set);
  Paint();
}

// Clearing the modified flag before the setter runs keeps a later editingFinished on the same text
// from sending it a second time; the setter's result is not used here.
void TPropertyInspector::Take(int row, const QString& text) {
  if (painting_ || model_ == nullptr || !set_) return;
  rows_[static_cast<size_t>(row)].edit->setModified(false);
  set_(row, FromQt(text));
}

void TPropertyInspector::Paint() {
  painting_ = true;
  // Model rows beyond the ten slots are not shown.
  const int count = model_ != nullptr ? static_cast<int>(model_->Rows().size()) : 0;
  for (int i = 0; i < TPropertyInspectorModel::kRows; ++i) {
    TRow& row = rows_[static_cast<size_t>(i)];
    if (i >= count) {
      row.label->hide();
      row.edit->hide();
      row.combo->hide();
      continue;
    }
    const TPropertyRow& shown = model_->Rows()[static_cast<size_t>(i)];
    row.label->setText(ToQt(shown.Label));
    row.label->show();
    const QString value = ToQt(shown.Value);
    // Only the Kind "COMBO" gets a drop-down list; every other kind gets the text field.
    if (shown.Kind == "COMBO") {
      row.edit->hide();
      QStringList items;
      for (const std::string& item : shown.Items) items << ToQt(item);
      QStringList current;
      for (int k = 0; k < row.combo->count(); ++k) current << row.combo->itemText(k);
      // Rebuilding the list only when its items differ avoids a clear() on every repaint, which
      // would drop the current item.
      if (current != items) {
        row.combo->clear();
        row.combo->addItems(items);
      }
      // A value that is not among the items gives index -1, so the combo shows no entry.
      row.combo->setCurrentIndex(row.combo->findText(value));
      row.combo->setEnabled(!shown.ReadOnly);
      row.combo->show();
    } else {
      row.combo->hide();
      // What the engineer is typing stays until the field is left.
      if (!(row.edit->hasFocus() && row.edit->isModified()) && row.edit->text() != value) row.edit->setText(value);
      row.edit->setEnabled(!shown.ReadOnly);
      row.edit->show();
    }
  }
  status_->setText(model_ != nullptr ? ToQt(model_->Status()) : QString());
  // show() and raise() run only when visibility changes, so repaints do not keep pulling the
  // window to the front.
  const bool visible = model_ != nullptr && model_->Visible();
  if (visible && !isVisible()) {
    show();
    raise();
  } else if (!visible && isVisible()) {
    hide();
  }
  painting_ = false;
}

bool TPropertyInspector::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the drop-down list takes what it shows.
  if (event->type() == QEvent::FocusOut)
    for (int i = 0; i < TPropertyInspectorModel::kRows; ++i)
      if (watched == rows_[static_cast<size_t>(i)].combo && rows_[static_cast<size_t>(i)].combo->isVisible())
        Take(i, rows_[static_cast<size_t>(i)].combo->currentText());
  // The event is never consumed, so the combo still handles its own focus change.
  return QWidget::eventFilter(watched, event);
}

void TPropertyInspector::closeEvent(QCloseEvent* event) {
  // Closed by the engineer: shown again with the next "Edit Properties".
  if (model_ != nullptr) model_->SetVisible(false);
  QWidget::closeEvent(event);
}
