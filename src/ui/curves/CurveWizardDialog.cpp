/*
 * Runs a TCurveWizardForm as a three-page dialog: curve type and Y axis, the curve's values, and
 * its length. The type lists write into the form as their rows change. ShowValues and ReadValues
 * move values between the edits and the form, and a failed ReadValues blocks a page change or
 * Finish. GoTo picks the page, skips the length page when the form has none, and sets which
 * buttons work. Editing an existing curve starts on the values page and cannot go back to the type
 * page.
 */
#include "ui/curves/CurveWizardDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "curves/CurveWizardForm.h"
#include "script/NumberText.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"

namespace {

// These indices must match the order of the addWidget calls below.
constexpr int kTypePage = 0, kValuePage = 1, kLengthPage = 2;

QString Number(double value) { return ToQt(sltext::FormatGeneral(value)); }

}  // namespace

TCurveWizardDialog::TCurveWizardDialog(TCurveWizardForm& form, QWidget* parent)
    : QDialog(parent), form_(form), pages_(new QStackedWidget(this)) {
  setWindowTitle(form.Editing() ? QStringLiteral("Edit Curve") : QStringLiteral("New Curve"));
  setObjectName(QStringLiteral("CurveWizard"));

  auto* typePage = new QWidget(pages_);
  auto* typeLayout = new QHBoxLayout(typePage);
  // Each column is a caption above a list, placed left to right in call order; the new list comes
  // back through the reference.
  auto column = [&](const QString& caption, QListWidget*& list) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(caption, typePage));
    list = new QListWidget(typePage);
    box->addWidget(list);
    typeLayout->addLayout(box);
  };
  column(QStringLiteral("Type"), wizards_);
  column(QStringLiteral("Y Axis"), types_);
  QListWidget* xAxis = nullptr;
  column(QStringLiteral("X Axis"), xAxis);
  // The X axis list has one fixed entry, shown as selected.
  xAxis->addItem(TCurveWizardForm::kXAxis);
  xAxis->setCurrentRow(0);
  for (const std::string& name : form.WizardNames()) wizards_->addItem(ToQt(name));
  for (const std::string& caption : form.CurveTypeCaptions()) types_->addItem(ToQt(caption));
  // The rows are set before the connects below, so these starting rows are not written back to the
  // form.
  wizards_->setCurrentRow(form.Wizard());
  types_->setCurrentRow(form.CurveType());
  wizards_->setEnabled(!form.Editing());
  pages_->addWidget(typePage);

  auto* valuePage = new QWidget(pages_);
  auto* values = new QFormLayout(valuePage);
  // Each edit gets an object name so that Field can find it. Its label starts empty and gets its
  // text in ShowValues, except for Name, which is set here.
  auto field = [&](const char* name, QLabel*& label) {
    auto* edit = new QLineEdit(valuePage);
    edit->setObjectName(QString::fromLatin1(name));
    label = new QLabel(valuePage);
    values->addRow(label, edit);
    return edit;
  };
  QLabel* nameLabel = nullptr;
  name_ = field("Name", nameLabel);
  nameLabel->setText(QStringLiteral("Name"));
  time_ = field("Time", timeLabel_);
  start_ = field("StartPoint", startLabel_);
  end_ = field("EndPoint", endLabel_);
  speed_ = field("MaxSpeed", speedLabel_);
  startAcc_ = field("MaxStartAcc", startAccLabel_);
  stopAcc_ = field("MaxStopAcc", stopAccLabel_);
  motionTime_ = new QLabel(valuePage);
  // The motion time label spans the whole row.
  values->addRow(motionTime_);
  pages_->addWidget(valuePage);

  auto* lengthPage = new QWidget(pages_);
  auto* lengthLayout = new QVBoxLayout(lengthPage);
  proposal_ = new QLabel(ToQt(form.ProposalText()), lengthPage);
  length_ = new QSpinBox(lengthPage);
  length_->setRange(TCurveWizardForm::kMinLength, TCurveWizardForm::kMaxLength);
  lengthLayout->addWidget(proposal_);
  lengthLayout->addWidget(length_);
  lengthLayout->addStretch(1);
  pages_->addWidget(lengthPage);

  back_ = new QPushButton(QStringLiteral("< &Back"), this);
  next_ = new QPushButton(QStringLiteral("&Next >"), this);
  finish_ = new QPushButton(QStringLiteral("&Finish"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* button : {back_, next_, finish_, cancel}) {
    // No button is auto-default, so Enter in an edit presses none of them.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);

  connect(wizards_, &QListWidget::currentRowChanged, this, [this](int row) { form_.SetWizard(row); });
  connect(types_, &QListWidget::currentRowChanged, this, [this](int row) { form_.SetCurveType(row); });
  connect(back_, &QPushButton::clicked, this, [this] {
    // Back from the values page needs no read; from the length page, ReadValues stores the length
    // first.
    if (Page() == kValuePage || ReadValues()) GoTo(Page() - 1);
  });
  connect(next_, &QPushButton::clicked, this, [this] {
    // Next from the type page needs no read, since the type lists have already written into the
    // form.
    if (Page() == kTypePage || ReadValues()) GoTo(Page() + 1);
  });
  connect(finish_, &QPushButton::clicked, this, [this] { Finish(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QLineEdit* edit : {start_, end_, speed_, startAcc_, stopAcc_})
    connect(edit, &QLineEdit::editingFinished, this, [this] {
      // When the form asks for motion, finishing one of these edits reads all values and shows
      // them again, so the computed motion time follows.
      if (form_.AsksMotion() && ReadValues()) ShowValues();
    });
  resize(520, 320);
  // Editing begins on the values page.
  GoTo(form.Editing() ? kValuePage : kTypePage);
}

QLineEdit& TCurveWizardDialog::Field(const QString& name) { return *findChild<QLineEdit*>(name); }

void TCurveWizardDialog::GoTo(int page) {
  // Asking for a missing length page gives the values page, and std::max keeps the page from going
  // below the type page.
  if (page == kLengthPage && !form_.HasLengthPage()) page = kValuePage;
  pages_->setCurrentIndex(std::max(kTypePage, page));
  // The values page is refilled from the form each time it is shown.
  if (Page() == kValuePage) ShowValues();
  if (Page() == kLengthPage) length_->setValue(form_.Length);
  // Back is off on the type page and, while editing, on the values page. Next is on only where a
  // later page exists, and Finish is on everywhere except the type page.
  back_->setEnabled(Page() > kTypePage && !(form_.Editing() && Page() == kValuePage));
  next_->setEnabled(Page() == kTypePage || (Page() == kValuePage && form_.HasLengthPage()));
  finish_->setEnabled(Page() != kTypePage);
}

void TCurveWizardDialog::ShowValues() {
  name_->setText(ToQt(form_.Name));
  time_->setText(Number(form_.TimeMs));
  start_->setText(Number(form_.StartPoint));
  end_->setText(Number(form_.EndPoint));
  speed_->setText(Number(form_.MaxSpeed));
  startAcc_->setText(Number(form_.MaxStartAcc));
  stopAcc_->setText(Number(form_.MaxStopAcc));
  const QString unit = ToQt(form_.SetpointUnit());
  timeLabel_->setText(QStringLiteral("Time [ms]"));
  startLabel_->setText(QStringLiteral("Start Point [%1]").arg(unit));
  endLabel_->setText(QStringLiteral("End Point [%1]").arg(unit));
  speedLabel_->setText(QStringLiteral("Max. Speed [%1]").arg(ToQt(form_.SpeedUnit())));
  startAccLabel_->setText(QStringLiteral("Start Acceleration [%1]").arg(ToQt(form_.AccelerationUnit())));
  stopAccLabel_->setText(QStringLiteral("Stop Acceleration [%1]").arg(ToQt(form_.AccelerationUnit())));
  // A curve without a length page is manual and gets no start and end points.
  const bool manual = !form_.HasLengthPage();
  for (QWidget* widget : std::initializer_list<QWidget*>{time_, timeLabel_}) widget->setVisible(form_.AsksTime());
  for (QWidget* widget : std::initializer_list<QWidget*>{start_, startLabel_, end_, endLabel_})
    widget->setVisible(!manual);
  for (QWidget* widget : std::initializer_list<QWidget*>{speed_, speedLabel_, startAcc_, startAccLabel_, stopAcc_,
                                                          stopAccLabel_, motionTime_})
    widget->setVisible(form_.AsksMotion());
  const std::optional<double> motion = form_.MotionTimeMs();
  // With no motion time from the form, the label is empty.
  motionTime_->setText(motion ? QStringLiteral("Time: %1 ms").arg(Number(*motion)) : QString());
}

bool TCurveWizardDialog::ReadValues() {
  // Outside the values page, only the length spin box is read.
  if (Page() != kValuePage) {
    form_.Length = length_->value();
    return true;
  }
  form_.Name = FromQt(name_->text());
  const std::pair<QLineEdit*, double*> numbers[] = {{time_, &form_.TimeMs},         {start_, &form_.StartPoint},
                                                    {end_, &form_.EndPoint},        {speed_, &form_.MaxSpeed},
                                                    {startAcc_, &form_.MaxStartAcc}, {stopAcc_, &form_.MaxStopAcc}};
  for (const auto& [edit, value] : numbers) {
    // Hidden edits are skipped, so fields the curve does not ask for keep their values in the
    // form.
    if (edit->isHidden()) continue;
    bool ok = false;
    // For example, " 12.5 " reads as 12.5. An empty or bad text stops the read at that field with
    // a warning and focus there, and the fields before it stay written to the form.
    const double read = edit->text().trimmed().toDouble(&ok);
    if (!ok) {
      ShowMessageBox(this, QMessageBox::Warning, "'" + FromQt(edit->text()) + "' is not a valid number.");
      edit->setFocus();
      return false;
    }
    *value = read;
  }
  return true;
}

void TCurveWizardDialog::Finish() {
  // The dialog closes only after a successful read, so a bad number keeps it open.
  if (ReadValues()) accept();
}
