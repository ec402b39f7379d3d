#pragma once
// A QWidget that an application view lends to a host window: its panel or
// its status bar. The view's form owns the widget and keeps this adapter
// beside it. Out of every window the widget waits, hidden, in the parent it
// had when the adapter was made (its form), which keeps owning it.
#include <QPointer>
#include <QWidget>

#include "app/ports/ViewPorts.h"

class TQtViewControl final : public IViewControl {
 public:
  explicit TQtViewControl(QWidget& widget);

  static TViewParent Handle(QWidget* widget) { return reinterpret_cast<TViewParent>(widget); }
  static QWidget* Widget(TViewParent parent) { return reinterpret_cast<QWidget*>(parent); }

  TViewParent Parent() const override;
  // Into a QStatusBar as a stretching widget; into any other pane through
  // its layout (a pane without one gets a margin-less vertical layout).
  void SetParent(TViewParent parent) override;
  void SetVisible(bool visible) override;

 private:
  QPointer<QWidget> widget_;
  QPointer<QWidget> home_;
  bool parked_ = false;
};
