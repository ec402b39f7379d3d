#pragma once
// The oscilloscope settings dialog ("Oscilloscope Settings"): a tab per page
// the model shows, painted from a TOsciSetViewModel and forwarding every
// edit to it. A text field is committed when it is left, unless the focus
// goes to Cancel; OK closes only when the model accepts.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <functional>
#include <map>
#include <vector>

#include "scope/OsciSetViewModel.h"

class QGridLayout;
class TBaseUnit;

class TOsciSetView final : public QDialog {
 public:
  explicit TOsciSetView(TOsciSetViewModel& model, QWidget* parent = nullptr);
  ~TOsciSetView() override;

  void Paint();

  // --- For tests: the controls by what they edit.
  QTabWidget& Tabs() { return *tabs_; }
  QLineEdit& Edit(TOsciSetViewModel::TEditKind kind, int index = 0);
  QComboBox& UnitBox(TOsciSetViewModel::TUnitKind kind) { return *units_[kind]; }
  QCheckBox& ChannelBox(int channel) { return *channels_[channel].on; }
  QComboBox& SectionBox(TOsciSetViewModel::TSource source) { return *Group(source).section; }
  QComboBox& VariableBox(TOsciSetViewModel::TSource source) { return *Group(source).variable; }
  QComboBox& ConditionBox() { return *condition_; }
  QComboBox& EventBox(int trigger) { return *triggers_[trigger].event; }
  QPushButton& OkButton() { return *ok_; }
  QPushButton& CancelButton() { return *cancel_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct TSourceGroup {
    QWidget* box = nullptr;
    QCheckBox* on = nullptr;  // channels only
    QComboBox* section = nullptr;
    QComboBox* variable = nullptr;
    QComboBox* event = nullptr;  // triggers only
    QLabel* levelCaption = nullptr;
    QLabel* levelUnit = nullptr;
  };
  struct TAxisRow {
    QCheckBox* visible = nullptr;  // the y axes only
    QPushButton* color = nullptr;
  };

  QWidget* GeneralPage();
  QWidget* TriggerPage();
  QWidget* AdvancedPage();
  QWidget* DisplayPage();
  QLineEdit* NewEdit(TOsciSetViewModel::TEditKind kind, int index = 0);
  QComboBox* NewUnitBox(TOsciSetViewModel::TUnitKind kind);
  QCheckBox* NewFlagBox(const QString& caption, TOsciSetViewModel::TFlag flag);
  void NewSourceLists(TSourceGroup& group, TOsciSetViewModel::TSource source, QGridLayout& grid, int row);
  TSourceGroup& Group(TOsciSetViewModel::TSource source);
  void PaintSource(TOsciSetViewModel::TSource source);
  // The field's text to the model; false when refused.
  bool Commit(QLineEdit* edit);
  // The field lost the focus or took Enter.
  void Left(QLineEdit* edit);
  void ChooseColor(int axis);
  void Ok();

  TOsciSetViewModel& model_;
  QTabWidget* tabs_;
  QPushButton* ok_;
  QPushButton* cancel_;
  std::map<QLineEdit*, std::pair<TOsciSetViewModel::TEditKind, int>> edits_;
  std::array<QComboBox*, 4> units_{};
  std::map<TOsciSetViewModel::TFlag, QCheckBox*> flags_;
  QComboBox* acqMode_ = nullptr;
  QComboBox* condition_ = nullptr;
  std::array<TSourceGroup, TOsciSetViewModel::kChannelGroups> channels_{};
  std::array<TSourceGroup, TOsciSetViewModel::kTriggerGroups> triggers_{};
  std::array<TAxisRow, TOsciSetViewModel::kAxes> axes_{};
  bool painting_ = false;
  bool refusedOnTheWayToOk_ = false;
};

// Runs the dialog on copies of the settings; on OK they take the edits
// (true), on Cancel they stay as they were (false).
bool EditOsciSettings(QWidget* parent, TGeneralSettings& general, TDisplaySettings& display, uint8_t pages,
                      std::vector<TVarSection> sections, const TBaseUnit* time);
// The graph window's way to the dialog: sections() gives the variables at
// the moment the dialog opens.
TOsciSettingsEditor OsciSettingsEditor(QWidget* parent, std::function<std::vector<TVarSection>()> sections,
                                       const TBaseUnit* time);
