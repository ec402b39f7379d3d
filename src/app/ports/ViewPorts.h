#pragma once
// The controls an application view lends to the window that shows it: its
// panel and its status bar. The view moves them into the host window's panes
// while it is attached and gives them back afterwards. With Qt they are
// QWidgets and the parents are widgets; tests use in-memory stand-ins.
class TViewParentTag;
using TViewParent = TViewParentTag*;  // a pane of a host window or a view's own form; nullptr: none

class IViewControl {
 public:
  virtual ~IViewControl() = default;
  virtual TViewParent Parent() const = 0;
  // Moves the control into parent, filling its client area; nullptr takes it
  // out of every window (it stays alive, owned by the view's form).
  virtual void SetParent(TViewParent parent) = 0;
  virtual void SetVisible(bool visible) = 0;
};
