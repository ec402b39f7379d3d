#pragma once
// The file dialog every window asks through, with the program's filter form
// ("Text|*.a|Other|*.b;*.c").
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

// The program's filter in Qt's form ("Text (*.a);;Other (*.b *.c)").
QString QtFilter(const QString& filter);

// The chosen file, nullopt when cancelled.
std::optional<std::string> AskFileWithDialog(QWidget* parent, const QString& filter, const QString& defaultExt,
                                             bool save);
