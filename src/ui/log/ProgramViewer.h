#pragma once
// The info window: the object registry's entries with their type, version and
// revision, refilled each time the window is shown.
#include <QTreeWidget>
#include <QWidget>

class TObjectRegistryManager;

class TProgramViewer final : public QWidget {
 public:
  explicit TProgramViewer(const TObjectRegistryManager& registry);
  void Refill();
  QTreeWidget& List() { return *list_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const TObjectRegistryManager& registry_;
  QTreeWidget* list_;
};
