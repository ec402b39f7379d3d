#pragma once
// The file dialog every window asks through, with the program's filter form
// ("Text|*.a|Other|*.b;*.c").
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

// The program's filter in Qt's form ("Text (*.a);;Other (*.b *.c)").
QString QtFilter(const QString& filter);

struct TQtFileDialogSetup {
  bool save = false;
  QString filter;  // the program's form
  QString defaultExt;
  QString title;     // empty: the dialog's own
  QString fileName;  // the file chosen at first; may be empty
};

// The chosen file (the OS path bytes), nullopt when cancelled.
std::optional<std::string> AskFileWithDialog(QWidget* parent, const TQtFileDialogSetup& setup);
std::optional<std::string> AskFileWithDialog(QWidget* parent, const QString& filter, const QString& defaultExt,
                                             bool save);
