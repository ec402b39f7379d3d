#pragma once
// A message box that does not wait for its OK: a view's message may come
// from inside a turn of the scheduler, which a modal box would hold up.
#include <QMessageBox>
#include <string>

#include "ui/QtText.h"

inline void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const std::string& text) {
  auto* box = new QMessageBox(icon, QStringLiteral("Dravoneth"), ToQt(text), QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}
