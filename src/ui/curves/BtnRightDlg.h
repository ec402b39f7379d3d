#pragma once
// The number dialog: a question, a spin edit and OK and Cancel at its right,
// over a TBtnRightDlgModel. Any number may be typed; leaving the spin edit
// (or OK) with one outside the range puts it back to the limit and says so,
// and OK then stays. Enter in the spin edit takes the typed number but does
// not close the dialog.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "curves/BtnRightDlgModel.h"

class TBtnRightDlg final : public QDialog {
 public:
  TBtnRightDlg(TBtnRightDlgModel& model, QWidget* parent);

  QSpinBox& SpinEdit() { return *spin_; }
  QPushButton& OkButton() { return *ok_; }
  QPushButton& CancelButton() { return *cancel_; }
  QLabel& Question() { return *text_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The typed number into the model; false (and the message shown) when it
  // was out of range.
  bool Leave();
  void Ok();

  TBtnRightDlgModel& model_;
  QLabel* text_;
  QSpinBox* spin_;
  QPushButton* ok_;
  QPushButton* cancel_;
  bool okCorrected_ = false;  // the click on OK that is under way corrected the number
};
