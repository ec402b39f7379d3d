#pragma once
// The layout the list views of the module tree window share: the tool bar
// over the list (which takes the room) in the view's panel, and the count
// label filling the view's status bar.
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

inline void LayOutListPanel(QWidget& panel, QToolBar& tools, QWidget& list, QWidget& status, QLabel& count) {
  auto* layout = new QVBoxLayout(&panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(&tools);
  layout->addWidget(&list, 1);
  auto* bar = new QHBoxLayout(&status);
  bar->setContentsMargins(2, 0, 2, 0);
  bar->addWidget(&count, 1);
}
