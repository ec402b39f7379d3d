/*
 * Shows the object registry as a flat four-column list inside an Objects tab. The list is rebuilt
 * from the registry on every show, so entries registered since the last show appear without any
 * notification. Refill clears and refills the rows with updates switched off, so the list repaints
 * once.
 */
#include "ui/log/ProgramViewer.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "app/registry/ObjectRegistry.h"
#include "ui/QtText.h"

TProgramViewer::TProgramViewer(const TObjectRegistryManager& registry)
    : registry_(registry), list_(new QTreeWidget) {
  setWindowTitle(QStringLiteral("Info Window"));
  list_->setColumnCount(4);
  list_->setHeaderLabels(
      {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Version"), QStringLiteral("Revision")});
  list_->setRootIsDecorated(false);
  auto* tabs = new QTabWidget(this);
  tabs->addTab(list_, QStringLiteral("Objects"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  resize(480, 300);
}

void TProgramViewer::showEvent(QShowEvent* event) {
  Refill();
  QWidget::showEvent(event);
}

void TProgramViewer::Refill() {
  list_->setUpdatesEnabled(false);
  list_->clear();
  for (size_t i = 0; i < registry_.Count(); ++i) {
    const TObjectRegistryItem& entry = registry_.Items(i);
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, ToQt(entry.Name));
    item->setText(1, ToQt(entry.TypeName));
    item->setText(2, QString::number(entry.Version));
    item->setText(3, QString::number(entry.Revision));
    // Version and revision are numbers, right-aligned so their digits line up.
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
  }
  list_->setUpdatesEnabled(true);
}
