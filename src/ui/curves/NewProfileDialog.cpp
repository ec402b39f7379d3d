/*
 * Builds and runs the modal "new profile" dialog from a TNewProfileQuestion and turns its fields
 * back into a TNewProfileAnswer. Ask creates the dialog, runs it, reads Answer and deletes it, and
 * the caller gets the answer only when OK was pressed.
 */
#include "ui/curves/NewProfileDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "ui/QtText.h"

namespace {

// Adds the choices in the given order; the first one added becomes the current entry, so a box
// left untouched answers with the first choice.
QComboBox* AxisBox(const std::vector<std::string>& choices, QWidget* parent) {
  auto* box = new QComboBox(parent);
  for (const std::string& choice : choices) box->addItem(ToQt(choice));
  return box;
}

}  // namespace

TNewProfileDialog::TNewProfileDialog(const TNewProfileQuestion& question, QWidget* parent)
    : QDialog(parent),
      name_(new QLineEdit(ToQt(question.Name), this)),
      xAxis_(AxisBox(question.XAxes, this)),
      yAxis_(AxisBox(question.YAxes, this)) {
  setWindowTitle(ToQt(question.Title));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ToQt(question.Prompt), this));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name:"), name_);
  form->addRow(QStringLiteral("X axis:"), xAxis_);
  form->addRow(QStringLiteral("Y axis:"), yAxis_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The proposed name starts selected, so typing replaces it at once.
  name_->selectAll();
}

TNewProfileAnswer TNewProfileDialog::Answer() const {
  return {FromQt(name_->text()), FromQt(xAxis_->currentText()), FromQt(yAxis_->currentText())};
}

std::optional<TNewProfileAnswer> TNewProfileDialog::Ask(const TNewProfileQuestion& question, QWidget* parent) {
  // The window the dialog belongs to may go while it runs, and its
  // children with it.
  QPointer<TNewProfileDialog> dialog = new TNewProfileDialog(question, parent);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  // If the dialog was destroyed during exec together with its parent, there is no answer, even if
  // OK was pressed.
  if (dialog.isNull()) return std::nullopt;
  // The answer is read before the delete whatever the button, but only an accepted dialog returns
  // it.
  const TNewProfileAnswer answer = dialog->Answer();
  delete dialog;
  if (!accepted) return std::nullopt;
  return answer;
}
