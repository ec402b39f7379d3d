#pragma once
// The wizard form on the screen: the first page picks the wizard and the
// y axis (x is always "Time"), the second asks the wizard's values, the
// third the number of setpoints (not for a manual curve). An edited curve
// opens on its values. Finish accepts only when every field reads as a
// number; the form model makes the curve afterwards.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

class TCurveWizardForm;

class TCurveWizardDialog final : public QDialog {
 public:
  TCurveWizardDialog(TCurveWizardForm& form, QWidget* parent = nullptr);

  QListWidget& Wizards() { return *wizards_; }
  QListWidget& CurveTypes() { return *types_; }
  QLineEdit& Field(const QString& name);
  QSpinBox& LengthSpin() { return *length_; }
  QPushButton& NextButton() { return *next_; }
  QPushButton& FinishButton() { return *finish_; }
  int Page() const { return pages_->currentIndex(); }

 private:
  void GoTo(int page);
  void ShowValues();
  // The fields into the form; false (with a message) when one is no number.
  bool ReadValues();
  void Finish();

  TCurveWizardForm& form_;
  QStackedWidget* pages_;
  QListWidget* wizards_;
  QListWidget* types_;
  QLineEdit* name_;
  QLineEdit* time_;
  QLineEdit* start_;
  QLineEdit* end_;
  QLineEdit* speed_;
  QLineEdit* startAcc_;
  QLineEdit* stopAcc_;
  QLabel* timeLabel_;
  QLabel* startLabel_;
  QLabel* endLabel_;
  QLabel* speedLabel_;
  QLabel* startAccLabel_;
  QLabel* stopAccLabel_;
  QLabel* motionTime_;
  QLabel* proposal_;
  QSpinBox* length_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* finish_;
};
