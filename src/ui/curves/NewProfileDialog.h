#pragma once
// The dialog that asks for a new profile ("New Profile"): its name and the
// quantities of its x and y axis, as the profile manager's model proposes
// them.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <optional>

#include "curves/ProfileManagerModel.h"

class TNewProfileDialog final : public QDialog {
 public:
  explicit TNewProfileDialog(const TNewProfileQuestion& question, QWidget* parent = nullptr);

  QLineEdit& NameEdit() { return *name_; }
  QComboBox& XAxisBox() { return *xAxis_; }
  QComboBox& YAxisBox() { return *yAxis_; }
  TNewProfileAnswer Answer() const;

  // Shows the dialog modally; nullopt when cancelled.
  static std::optional<TNewProfileAnswer> Ask(const TNewProfileQuestion& question, QWidget* parent);

 private:
  QLineEdit* name_;
  QComboBox* xAxis_;
  QComboBox* yAxis_;
};
