#pragma once
// The messages view on the screen: one row per kept message with its time,
// source and text, the actions "Read messages" and "Clear messages view",
// and a status bar with the count. Clicking a column header sorts by it.
// It paints what its TMessagesViewModel holds and forwards the clicks.
#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>

#include "messages/MessagesAppView.h"
#include "messages/MessagesViewModel.h"
#include "ui/ListPanel.h"

class TMessagesViewForm final : public TListPanelForm, public IMessagesViewForm {
 public:
  TMessagesViewForm();
  ~TMessagesViewForm() override;

  IViewControl& Panel() override { return panelControl_; }
  IViewControl& StatusBar() override { return statusControl_; }
  void Show(TMessagesViewModel* model) override;

  QAction& ReadAction() { return *read_; }
  QAction& ClearAction() { return *clear_; }

 private:
  void Paint();

  TMessagesViewModel* model_ = nullptr;
  QAction* read_;
  QAction* clear_;
};

// Messages views get their forms from here while windows exist.
void InstallQtMessagesViews();
void RemoveQtMessagesViews();
