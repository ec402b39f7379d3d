#pragma once
// The actions of a list in a view's panel: in its tool bar and context
// menu, their keys the list's alone (the module tree beside it keeps its
// own), and a key pressed on the list reaching its action also where no
// shortcut map runs (a key sent to the list itself).
#include <QAction>
#include <QKeyEvent>
#include <QList>
#include <QToolBar>
#include <QWidget>

inline QAction* AddListAction(QWidget& list, QToolBar& tools, const QString& text, const QList<QKeySequence>& keys) {
  auto* action = new QAction(text, &list);
  action->setShortcuts(keys);
  action->setShortcutContext(Qt::WidgetShortcut);
  list.addAction(action);
  tools.addAction(action);
  return action;
}

// Triggers the list's action bound to the pressed key with its modifiers
// (Ctrl+A is not A; the keypad's Enter is Enter); false when none is. A
// disabled action ignores its key, which the list does not get either.
inline bool TriggerListKey(QWidget& list, const QKeyEvent& event) {
  const QKeySequence pressed(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
  for (QAction* action : list.actions()) {
    if (!action->shortcuts().contains(pressed)) continue;
    action->trigger();
    return true;
  }
  return false;
}

// Sends every key pressed on the list through TriggerListKey first, for as
// long as the list lives.
inline void RouteListKeys(QWidget& list) {
  class TListKeys final : public QObject {
   public:
    explicit TListKeys(QWidget& list) : QObject(&list), list_(list) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      return watched == &list_ && event->type() == QEvent::KeyPress &&
             TriggerListKey(list_, *static_cast<QKeyEvent*>(event));
    }

   private:
    QWidget& list_;
  };
  list.installEventFilter(new TListKeys(list));
}
