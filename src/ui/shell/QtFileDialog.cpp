/*
 * Translates the program's filter form into Qt's and runs a modal QFileDialog in open or save
 * mode. The chosen path is returned as OS path bytes.
 */
#include "ui/shell/QtFileDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

// Reads the parts as label and pattern pairs, so "Text|*.a|Other|*.b;*.c" becomes "Text
// (*.a);;Other (*.b *.c)". A trailing odd part is ignored, and a label that already contains "("
// is kept as it is.
QString QtFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    entries << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + QStringLiteral(" (") + patterns + ')');
  }
  return entries.join(QStringLiteral(";;"));
}

std::optional<std::string> AskFileWithDialog(QWidget* parent, const TQtFileDialogSetup& setup) {
  QFileDialog dialog(parent);
  if (!setup.filter.isEmpty()) dialog.setNameFilter(QtFilter(setup.filter));
  dialog.setAcceptMode(setup.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(setup.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!setup.defaultExt.isEmpty()) dialog.setDefaultSuffix(setup.defaultExt);
  if (!setup.title.isEmpty()) dialog.setWindowTitle(setup.title);
  if (!setup.fileName.isEmpty()) dialog.selectFile(setup.fileName);
  // Cancelling, or accepting with no file selected, yields nullopt.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Only the first selected file is returned, encoded back into OS path bytes.
  return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

std::optional<std::string> AskFileWithDialog(QWidget* parent, const QString& filter, const QString& defaultExt,
                                             bool save) {
  // Uses the dialog's own title and no preselected file.
  return AskFileWithDialog(parent, TQtFileDialogSetup{save, filter, defaultExt, {}, {}});
}
