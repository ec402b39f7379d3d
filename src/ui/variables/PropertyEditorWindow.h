#pragma once
// The property inspector ("Property Editor"): a small window that stays on
// top and shows a TPropertyInspectorModel's rows, each a label and a text
// field or a drop-down list. An editor that is left (Enter, a choice, the
// focus going elsewhere) hands its text to the setter; the model says what
// the row shows afterwards.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

class TPropertyInspectorModel;

class TPropertyInspector final : public QWidget {
 public:
  static constexpr int kRowPitch = 25;
  static constexpr int kLabelWidth = 100;
  static constexpr int kEditorWidth = 120;
  using Setter = std::function<bool(int row, const std::string& text)>;

  TPropertyInspector();
  ~TPropertyInspector() override;

  // The model shown (nullptr: none, and the window hides); set carries an
  // editor's text to the entry.
  void Bind(TPropertyInspectorModel* model, Setter set);
  void Paint();

  QLabel& Label(int row) { return *rows_[static_cast<size_t>(row)].label; }
  QLineEdit& Edit(int row) { return *rows_[static_cast<size_t>(row)].edit; }
  QComboBox& Combo(int row) { return *rows_[static_cast<size_t>(row)].combo; }
  QLabel& Status() { return *status_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  struct TRow {
    QLabel* label;
    QLineEdit* edit;
    QComboBox* combo;
  };
  void Take(int row, const QString& text);

  TPropertyInspectorModel* model_ = nullptr;
  Setter set_;
  std::array<TRow, 10> rows_{};
  QLabel* status_;
  bool painting_ = false;
};
