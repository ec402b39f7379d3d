/*
 * A modal dialog editing oscilloscope settings through a TOsciSetViewModel. Only the pages named
 * in the model's page bits are built. NewEdit, NewUnitBox and NewFlagBox record each widget in
 * maps keyed by field, so Paint can refresh every shown widget from the model. Lists, boxes and
 * colours go to the model at once, while text fields commit when left or at OK. painting_ keeps
 * Paint's own widget changes from going back to the model. EditOsciSettings runs the dialog on a
 * model of its own and copies the results back only when both accept.
 */
#include "ui/scope/OsciSetView.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <stdexcept>

#include "ui/QtColor.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"

namespace {

using Model = TOsciSetViewModel;

// Inside this namespace this overload hides the global ToQt, so single strings are converted with
// ::ToQt.
QStringList ToQt(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list << ::ToQt(text);
  return list;
}

// Items replaced only when they differ, so an open list is not reset.
void Show(QComboBox& box, const std::vector<std::string>& items, const std::string& current) {
  // Replacing items would close an open dropdown, so the box is cleared and refilled only when its
  // texts differ.
  const QStringList wanted = ToQt(items);
  QStringList shown;
  for (int i = 0; i < box.count(); ++i) shown << box.itemText(i);
  if (shown != wanted) {
    box.clear();
    box.addItems(wanted);
  }
  // A current text not among the items finds -1, which leaves the box with no selection.
  box.setCurrentIndex(box.findText(::ToQt(current)));
}

void ShowText(QLineEdit& edit, const std::string& text) {
  // What the engineer typed stays until the field is left (or OK takes it).
  if (edit.isModified()) return;
  if (edit.text() != ::ToQt(text)) edit.setText(::ToQt(text));
  edit.setModified(false);
}

// The label has no parent until a layout places it.
QLabel* Label(const char* text) { return new QLabel(QString::fromLatin1(text)); }

}  // namespace

TOsciSetView::TOsciSetView(TOsciSetViewModel& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      tabs_(new QTabWidget(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
  setWindowTitle(QString::fromLatin1(Model::kCaption));
  // Pages not built leave their widget pointers null, which Paint checks. With only opDisplay set,
  // just the Display tab is made.
  if ((model.Pages() & opGeneral) != 0) tabs_->addTab(GeneralPage(), QStringLiteral("General"));
  if ((model.Pages() & opTrigger) != 0) tabs_->addTab(TriggerPage(), QStringLiteral("Trigger"));
  if ((model.Pages() & opAdvanced) != 0) tabs_->addTab(AdvancedPage(), QStringLiteral("Advanced"));
  if ((model.Pages() & opDisplay) != 0) tabs_->addTab(DisplayPage(), QStringLiteral("Display"));
  // Enter commits the field it is typed in, it does not close the dialog.
  ok_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);

  // The model outlives the dialog, so these callbacks are cleared in the destructor.
  model_.OnChanged = [this] { Paint(); };
  model_.OnError = [this](const std::string& text) { ShowMessageBox(this, QMessageBox::Warning, text); };
  Paint();
}

// Without clearing, a later model change would call into the destroyed dialog.
TOsciSetView::~TOsciSetView() {
  model_.OnChanged = nullptr;
  model_.OnError = nullptr;
}

// --- Building the pages.

QLineEdit* TOsciSetView::NewEdit(Model::TEditKind kind, int index) {
  auto* edit = new QLineEdit;
  // Paint, Commit and Edit find the field's kind and index by the widget.
  edits_[edit] = {kind, index};
  // editingFinished fires both on Return and when focus leaves, so either commits through Left.
  connect(edit, &QLineEdit::editingFinished, this, [this, edit] { Left(edit); });
  return edit;
}

QComboBox* TOsciSetView::NewUnitBox(Model::TUnitKind kind) {
  auto* box = new QComboBox;
  // units_ is indexed by unit kind; kinds not on a built page stay null.
  units_[kind] = box;
  // activated reports only the user's choices, not setCurrentIndex from Paint.
  connect(box, &QComboBox::activated, this, [this, box, kind](int index) {
    if (!painting_) model_.SetUnit(kind, FromQt(box->itemText(index)));
  });
  return box;
}

QCheckBox* TOsciSetView::NewFlagBox(const QString& caption, Model::TFlag flag) {
  auto* box = new QCheckBox(caption);
  flags_[flag] = box;
  // toggled also fires for setChecked in Paint, which the painting_ test keeps from reaching the
  // model.
  connect(box, &QCheckBox::toggled, this, [this, flag](bool on) {
    if (!painting_) model_.SetFlag(flag, on);
  });
  return box;
}

void TOsciSetView::NewSourceLists(TSourceGroup& group, Model::TSource source, QGridLayout& grid, int row) {
  group.section = new QComboBox;
  group.variable = new QComboBox;
  group.section->setMinimumContentsLength(12);
  group.variable->setMinimumContentsLength(14);
  grid.addWidget(Label("Group"), row, 0);
  grid.addWidget(group.section, row, 1);
  grid.addWidget(Label("Variable"), row, 2);
  grid.addWidget(group.variable, row, 3);
  // Each list sends the chosen item's text, not its index, since Paint refills the lists.
  connect(group.section, &QComboBox::activated, this, [this, source, box = group.section](int index) {
    if (!painting_) model_.ChooseSection(source, FromQt(box->itemText(index)));
  });
  connect(group.variable, &QComboBox::activated, this, [this, source, box = group.variable](int index) {
    if (!painting_) model_.ChooseVariable(source, FromQt(box->itemText(index)));
  });
}

QWidget* TOsciSetView::GeneralPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* timing = new QGridLayout;
  timing->addWidget(Label("Recording time"), 0, 0);
  timing->addWidget(NewEdit(Model::ekRecTime), 0, 1);
  timing->addWidget(NewUnitBox(Model::ukRecTime), 0, 2);
  timing->addWidget(Label("Acquisition mode"), 1, 0);
  acqMode_ = new QComboBox;
  // The mode items are fixed, and the chosen index is the mode given to the model.
  acqMode_->addItems(ToQt(Model::AcqModeTexts()));
  connect(acqMode_, &QComboBox::activated, this, [this](int index) {
    if (!painting_) model_.SetAcqMode(index);
  });
  timing->addWidget(acqMode_, 1, 1, 1, 2);
  timing->setColumnStretch(3, 1);
  layout->addLayout(timing);
  // Each channel has an on box and group and variable lists, addressed as source {false, c}.
  for (int c = 0; c < Model::kChannelGroups; ++c) {
    TSourceGroup& group = channels_[c];
    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    group.box = box;
    group.on = new QCheckBox(QStringLiteral("Channel %1").arg(c + 1));
    connect(group.on, &QCheckBox::toggled, this, [this, c](bool on) {
      if (!painting_) model_.SetChannelOn(c, on);
    });
    grid->addWidget(group.on, 0, 0, 1, 4);
    NewSourceLists(group, {false, c}, *grid, 1);
    layout->addWidget(box);
  }
  layout->addStretch();
  return page;
}

QWidget* TOsciSetView::TriggerPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* condition = new QHBoxLayout;
  condition->addWidget(Label("Trigger condition"));
  condition_ = new QComboBox;
  condition_->addItems(ToQt(Model::TrigCondTexts()));
  connect(condition_, &QComboBox::activated, this, [this](int index) {
    if (!painting_) model_.SetTrigCond(index);
  });
  condition->addWidget(condition_);
  condition->addStretch();
  layout->addLayout(condition);
  for (int t = 0; t < Model::kTriggerGroups; ++t) {
    TSourceGroup& group = triggers_[t];
    // The first trigger group is Condition A and every later one Condition B.
    auto* box = new QGroupBox(t == 0 ? QStringLiteral("Condition A") : QStringLiteral("Condition B"));
    auto* grid = new QGridLayout(box);
    group.box = box;
    // Trigger sources are {true, t}, their lists in row 0 with the event list and level field
    // below.
    NewSourceLists(group, {true, t}, *grid, 0);
    group.event = new QComboBox;
    connect(group.event, &QComboBox::activated, this, [this, t, box = group.event](int index) {
      if (!painting_) model_.ChooseEvent(t, FromQt(box->itemText(index)));
    });
    grid->addWidget(Label("Event"), 1, 0);
    grid->addWidget(group.event, 1, 1);
    group.levelCaption = new QLabel;
    group.levelUnit = new QLabel;
    grid->addWidget(group.levelCaption, 1, 2);
    auto* level = new QHBoxLayout;
    level->addWidget(NewEdit(Model::ekLevel, t));
    level->addWidget(group.levelUnit);
    grid->addLayout(level, 1, 3);
    layout->addWidget(box);
  }
  layout->addStretch();
  return page;
}

QWidget* TOsciSetView::AdvancedPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->addWidget(Label("Number of samples"), 0, 0);
  grid->addWidget(NewEdit(Model::ekNrOfSamples), 0, 1);
  grid->addWidget(Label("Sample period"), 1, 0);
  grid->addWidget(NewEdit(Model::ekSamplePeriod), 1, 1);
  grid->addWidget(NewUnitBox(Model::ukSamplePeriod), 1, 2);
  grid->addWidget(NewFlagBox(QStringLiteral("Pretrigger"), Model::flPretrigger), 2, 0);
  grid->addWidget(NewEdit(Model::ekPretValue), 2, 1);
  grid->addWidget(Label("%"), 2, 2);
  grid->addWidget(NewFlagBox(QStringLiteral("Delay"), Model::flDelay), 3, 0);
  grid->addWidget(NewEdit(Model::ekDelValue), 3, 1);
  grid->addWidget(NewUnitBox(Model::ukDelay), 3, 2);
  grid->addWidget(NewFlagBox(QStringLiteral("Show result"), Model::flShowResult), 4, 0, 1, 3);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(5, 1);
  return page;
}

QWidget* TOsciSetView::DisplayPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->addWidget(Label("Offset"), 0, 1);
  grid->addWidget(Label("Division width"), 0, 2);
  grid->addWidget(Label("Unit"), 0, 3);
  grid->addWidget(Label("Colour"), 0, 4);
  for (int a = 0; a < Model::kAxes; ++a) {
    TAxisRow& row = axes_[a];
    const QString name = ToQt(Model::AxisName(a));
    // Axis 0 is the X axis: a unit box and no visibility box, so its row.visible stays null.
    if (a == 0) {
      grid->addWidget(new QLabel(QStringLiteral("X axis")), a + 1, 0);
      grid->addWidget(NewUnitBox(Model::ukAxisX), a + 1, 3);
    } else {
      row.visible = new QCheckBox(name);
      connect(row.visible, &QCheckBox::toggled, this, [this, a](bool on) {
        if (!painting_) model_.SetAxisVisible(a, on);
      });
      grid->addWidget(row.visible, a + 1, 0);
    }
    grid->addWidget(NewEdit(Model::ekAxisOffset, a), a + 1, 1);
    grid->addWidget(NewEdit(Model::ekAxisDivWidth, a), a + 1, 2);
    row.color = new QPushButton;
    row.color->setAutoDefault(false);
    // The button serves as a colour swatch; Paint sets its colour.
    row.color->setFixedWidth(48);
    row.color->setToolTip(QStringLiteral("Colour of %1").arg(name));
    connect(row.color, &QPushButton::clicked, this, [this, a] { ChooseColor(a); });
    grid->addWidget(row.color, a + 1, 4);
  }
  grid->setColumnStretch(5, 1);
  // The stretch row after the last axis keeps the rows packed at the top.
  grid->setRowStretch(Model::kAxes + 1, 1);
  return page;
}

// --- Painting.

TOsciSetView::TSourceGroup& TOsciSetView::Group(Model::TSource source) {
  // The source's Trigger flag picks which array Index refers to.
  return source.Trigger ? triggers_[source.Index] : channels_[source.Index];
}

QLineEdit& TOsciSetView::Edit(Model::TEditKind kind, int index) {
  // Linear search over the registered fields; a field whose page was not built throws
  // out_of_range.
  for (auto& [edit, field] : edits_)
    if (field.first == kind && field.second == index) return *edit;
  throw std::out_of_range("TOsciSetView.Edit: no such field on the shown pages");
}

void TOsciSetView::PaintSource(Model::TSource source) {
  TSourceGroup& group = Group(source);
  // Null when the page holding this group was not built.
  if (group.section == nullptr) return;
  Show(*group.section, model_.SectionNames(), model_.SectionOf(source));
  Show(*group.variable, model_.VariableNames(source), model_.VariableOf(source));
}

void TOsciSetView::Paint() {
  // Set for the whole repaint, so signals raised by setChecked and setText are ignored.
  painting_ = true;
  for (auto& [edit, field] : edits_) {
    ShowText(*edit, model_.Text(field.first, field.second));
    edit->setEnabled(model_.Editable(field.first, field.second));
  }
  // Every unit box offers the same time unit list, each with its own current unit.
  for (int kind = 0; kind < static_cast<int>(units_.size()); ++kind)
    if (units_[kind] != nullptr)
      Show(*units_[kind], model_.TimeUnits(), model_.Unit(static_cast<Model::TUnitKind>(kind)));
  for (auto& [flag, box] : flags_) box->setChecked(model_.Flag(flag));
  // The delay's unit box follows whether the delay value can be edited.
  if (units_[Model::ukDelay] != nullptr) units_[Model::ukDelay]->setEnabled(model_.Editable(Model::ekDelValue));
  if (acqMode_ != nullptr) acqMode_->setCurrentIndex(model_.AcqMode());
  for (int c = 0; c < Model::kChannelGroups; ++c) {
    TSourceGroup& group = channels_[c];
    if (group.box == nullptr) continue;
    const bool enabled = model_.ChannelEnabled(c);
    group.box->setEnabled(enabled);
    group.on->setChecked(model_.ChannelOn(c));
    // The group box follows whether the channel can be used, its lists whether the channel is on.
    group.section->setEnabled(model_.ChannelOn(c));
    group.variable->setEnabled(model_.ChannelOn(c));
    PaintSource({false, c});
  }
  if (condition_ != nullptr) condition_->setCurrentIndex(model_.TrigCond());
  for (int t = 0; t < Model::kTriggerGroups; ++t) {
    TSourceGroup& group = triggers_[t];
    if (group.box == nullptr) continue;
    group.box->setEnabled(model_.TriggerEnabled(t));
    PaintSource({true, t});
    Show(*group.event, model_.EventTexts(t), model_.EventText(t));
    group.levelCaption->setText(ToQt(model_.LevelCaption(t)));
    group.levelUnit->setText(ToQt(model_.LevelUnit(t)));
  }
  for (int a = 0; a < Model::kAxes; ++a) {
    TAxisRow& row = axes_[a];
    if (row.color == nullptr) continue;
    if (row.visible != nullptr) row.visible->setChecked(model_.AxisVisible(a));
    // The palette's window text colour is passed to ColorOf with the model's colour.
    const QColor color = ColorOf(model_.Color(a), palette().color(QPalette::WindowText));
    // Flat, so the swatch shows the colour itself and not a shaded button.
    row.color->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid gray; }").arg(color.name()));
  }
  painting_ = false;
}

// --- Forwarding.

bool TOsciSetView::Commit(QLineEdit* edit) {
  // Cleared before the model sees the text, so a second editingFinished for the same text, as when
  // focus moves to a message box, stops early in Left.
  edit->setModified(false);
  // at() throws for an edit not made by NewEdit.
  const auto [kind, index] = edits_.at(edit);
  return model_.SetText(kind, index, FromQt(edit->text()));
}

void TOsciSetView::Left(QLineEdit* edit) {
  // Leaving for Cancel throws the text away unchecked.
  if (painting_ || !edit->isModified() || QApplication::focusWidget() == cancel_) return;
  // A refusal while focus moves to OK means the click on OK follows; the flag makes Ok ignore that
  // click.
  refusedOnTheWayToOk_ = !Commit(edit) && QApplication::focusWidget() == ok_;
}

void TOsciSetView::keyPressEvent(QKeyEvent* event) {
  // Enter has committed its field. QDialog would click a default button
  // among its children, and the message box about that very field is one.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return and Enter are swallowed here, so QDialog never clicks a default button.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TOsciSetView::ChooseColor(int axis) {
  const QColor chosen = QColorDialog::getColor(ColorOf(model_.Color(axis), Qt::black), this,
                                               QStringLiteral("Colour of %1").arg(ToQt(Model::AxisName(axis))));
  // A cancelled colour dialog gives an invalid colour, and nothing changes.
  if (chosen.isValid()) model_.SetColor(axis, ColorValue(chosen));
}

void TOsciSetView::Ok() {
  // The field left for OK refused its text: the message is up, the
  // dialog stays.
  if (refusedOnTheWayToOk_) {
    // Cleared at once, so the next click on OK proceeds.
    refusedOnTheWayToOk_ = false;
    return;
  }
  // Fields typed in and not left (OK by the keyboard) count too.
  for (auto& [edit, field] : edits_)
    if (edit->isModified() && !Commit(edit)) return;
  // The model may still refuse the whole set, and the dialog then stays open.
  if (model_.Accept()) accept();
}

// --- Opening.

bool EditOsciSettings(QWidget* parent, TGeneralSettings& general, TDisplaySettings& display, uint8_t pages,
                      std::vector<TVarSection> sections, const TBaseUnit* time) {
  // The model is declared before the dialog, so it outlives it.
  TOsciSetViewModel model(general, display, pages, std::move(sections), time);
  TOsciSetView dialog(model, parent);
  // Both the dialog and the model must accept; otherwise general and display are not assigned.
  if (dialog.exec() != QDialog::Accepted || !model.Accepted()) return false;
  general = model.General();
  display = model.Display();
  return true;
}

TOsciSettingsEditor OsciSettingsEditor(QWidget* parent, std::function<std::vector<TVarSection>()> sections,
                                       const TBaseUnit* time) {
  // The returned editor keeps parent and time as raw pointers, which must stay valid while it is
  // used.
  return [parent, sections = std::move(sections), time](TGeneralSettings& general, TDisplaySettings& display,
                                                        uint8_t pages) {
    // The sections are fetched at each opening; an empty function gives no sections.
    return EditOsciSettings(parent, general, display, pages, sections ? sections() : std::vector<TVarSection>{}, time);
  };
}
