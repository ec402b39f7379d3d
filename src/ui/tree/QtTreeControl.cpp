#include "ui/tree/QtTreeControl.h"

#include <QTreeWidgetItemIterator>
#include <exception>

#include "app/log/DebugLog.h"
#include "ui/QtText.h"

namespace {

// Every node carries its entry; items are made only by AddChild.
class TNodeItem final : public QTreeWidgetItem {
 public:
  static constexpr int kType = QTreeWidgetItem::UserType + 1;
  explicit TNodeItem(TEntryItem* entry) : QTreeWidgetItem(kType), entry_(entry) {}
  TEntryItem* Entry() const { return entry_; }
  int image = -1;

 private:
  TEntryItem* entry_;
};

// Every change of an item makes the view do some work: only real ones.
TNodeItem& NodeItem(QTreeWidgetItem* item) { return *static_cast<TNodeItem*>(item); }

// Holds the control quiet while it undoes or clears something itself.
struct Quiet {
  explicit Quiet(int& depth) : depth_(depth) { ++depth_; }
  ~Quiet() { --depth_; }
  int& depth_;
};

bool Inside(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* item) {
  for (; item != nullptr; item = item->parent())
    if (item == ancestor) return true;
  return false;
}

}  // namespace

int TQtImageList::Add(const QIcon& icon) {
  icons_.push_back(icon);
  return Count() - 1;
}

QIcon TQtImageList::Icon(int index) const {
  return index >= 0 && index < Count() ? icons_[static_cast<size_t>(index)] : QIcon();
}

TQtTreeControl::TQtTreeControl(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);  // every node is one line of text and a small picture
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  changeTimer_.setSingleShot(true);
  changeTimer_.setInterval(0);
  connect(&changeTimer_, &QTimer::timeout, this, [this] { ReportSelection(); });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnExpanded(item); });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { OnCollapsed(item); });
  connect(this, &QTreeWidget::currentItemChanged, this, [this] { OnCurrentChanged(); });
}

TQtTreeControl::~TQtTreeControl() {
  events_ = nullptr;
  Quiet quiet(quiet_);
  clear();
}

bool TQtTreeControl::Ask(const std::function<bool()>& question) {
  try {
    return question();
  } catch (const std::exception& e) {
    DebugError(e.what());
    return false;
  }
}

void TQtTreeControl::Tell(const std::function<void()>& event) {
  try {
    event();
  } catch (const std::exception& e) {
    DebugError(e.what());
  }
}

// Nodes shown before keep their indices and take their pictures from the new list.
void TQtTreeControl::SetImages(const IImageList* images) {
  images_ = dynamic_cast<const TQtImageList*>(images);
  for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
    const int index = NodeItem(*it).image;
    (*it)->setIcon(0, images_ != nullptr ? images_->Icon(index) : QIcon());
  }
}

// Nothing is painted inside a batch anyway (the event loop does not run);
// what a batch saves is the view's bookkeeping per change (Changing).
void TQtTreeControl::BeginUpdate() {
  if (updateDepth_++ > 0) return;
  batchChanges_ = 0;
  relayoutPending_ = false;
}

void TQtTreeControl::EndUpdate() {
  if (updateDepth_ > 0) --updateDepth_;
}

// The view looks each changed item up among all shown rows, unless a full
// relayout is pending anyway. A few changes are cheaper one by one; past a
// batch of many, one relayout is cheaper than the lookups.
void TQtTreeControl::Changing(int count) {
  if (updateDepth_ == 0 || relayoutPending_) return;
  batchChanges_ += count;
  if (batchChanges_ <= kChangesBeforeRelayout) return;
  scheduleDelayedItemsLayout();
  relayoutPending_ = true;
}

void TQtTreeControl::Clear() {
  Quiet quiet(quiet_);
  changeTimer_.stop();
  clear();
}

TTreeNode TQtTreeControl::AddChild(TTreeNode parent, std::string_view text, TEntryItem* data) {
  Changing(1);
  auto* item = new TNodeItem(data);
  item->setText(0, ToQt(text));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  if (parent == nullptr)
    addTopLevelItem(item);
  else
    Item(parent)->addChild(item);
  return Node(item);
}

void TQtTreeControl::DeleteChildren(TTreeNode node) {
  QTreeWidgetItem* parent = Item(node);
  if (parent->childCount() == 0) return;
  Changing(parent->childCount());
  // A selection among the nodes that go moves to their parent, reported as
  // a change, rather than to wherever Qt would put it.
  QTreeWidgetItem* current = currentItem();
  if (current != nullptr && current != parent && Inside(parent, current)) setCurrentItem(parent);
  const QList<QTreeWidgetItem*> children = parent->takeChildren();
  qDeleteAll(children);
}

TTreeNode TQtTreeControl::TopNode() const { return Node(topLevelItem(0)); }

TTreeNode TQtTreeControl::Parent(TTreeNode node) const { return Node(Item(node)->parent()); }

int TQtTreeControl::ChildCount(TTreeNode node) const { return Item(node)->childCount(); }

TTreeNode TQtTreeControl::Child(TTreeNode node, int index) const { return Node(Item(node)->child(index)); }

TEntryItem* TQtTreeControl::Data(TTreeNode node) const {
  QTreeWidgetItem* item = Item(node);
  return item->type() == TNodeItem::kType ? static_cast<TNodeItem*>(item)->Entry() : nullptr;
}

std::string TQtTreeControl::Text(TTreeNode node) const { return FromQt(Item(node)->text(0)); }

void TQtTreeControl::SetText(TTreeNode node, std::string_view text) {
  QTreeWidgetItem* item = Item(node);
  const QString qtext = ToQt(text);
  if (item->text(0) == qtext) return;
  Changing(1);
  item->setText(0, qtext);
}

void TQtTreeControl::SetImage(TTreeNode node, int index) {
  TNodeItem& item = NodeItem(Item(node));
  if (item.image == index) return;
  Changing(1);
  item.image = index;
  item.setIcon(0, images_ != nullptr ? images_->Icon(index) : QIcon());
}

void TQtTreeControl::SetHasButton(TTreeNode node, bool on) {
  QTreeWidgetItem* item = Item(node);
  const auto policy = on ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless;
  if (item->childIndicatorPolicy() == policy) return;
  Changing(1);
  item->setChildIndicatorPolicy(policy);
}

bool TQtTreeControl::IsExpanded(TTreeNode node) const { return Item(node)->isExpanded(); }

// Qt reports the expansion afterwards (OnExpanded), which asks the binding.
void TQtTreeControl::Expand(TTreeNode node) { Item(node)->setExpanded(true); }

TTreeNode TQtTreeControl::Selected() const { return Node(currentItem()); }

void TQtTreeControl::Select(TTreeNode node) { setCurrentItem(Item(node)); }

void TQtTreeControl::OnExpanded(QTreeWidgetItem* item) {
  if (quiet_ > 0 || events_ == nullptr) return;
  const TTreeNode node = Node(item);
  if (Ask([&] { return events_->Expanding(node); })) {
    Tell([&] { events_->Expanded(node); });
    return;
  }
  Quiet quiet(quiet_);
  item->setExpanded(false);
}

void TQtTreeControl::OnCollapsed(QTreeWidgetItem* item) {
  if (quiet_ > 0 || events_ == nullptr) return;
  const TTreeNode node = Node(item);
  if (Ask([&] { return events_->Collapsing(node); })) {
    Tell([&] { events_->Collapsed(node); });
    return;
  }
  Quiet quiet(quiet_);
  item->setExpanded(true);
}

void TQtTreeControl::OnCurrentChanged() {
  if (quiet_ > 0 || events_ == nullptr) return;
  if (changeTimer_.interval() > 0)
    changeTimer_.start();  // restarts: only the last of a quick series is reported
  else
    ReportSelection();
}

void TQtTreeControl::ReportSelection() {
  if (events_ == nullptr) return;
  const TTreeNode node = Node(currentItem());
  Tell([&] { events_->SelectionChanged(node); });
}

bool TQtTreeControl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  const bool starts = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger) != 0;
  if (starts && index.isValid() && state() != QAbstractItemView::EditingState) {
    const TTreeNode node = Node(itemFromIndex(index));
    if (events_ == nullptr || !Ask([&] { return events_->Editing(node); })) return false;
    editing_ = QPersistentModelIndex(index);
  }
  return QTreeWidget::edit(index, trigger, event);
}

void TQtTreeControl::commitData(QWidget* editor) {
  QTreeWidget::commitData(editor);  // the node shows the typed text, as any tree does
  const QModelIndex index = editing_;
  editing_ = QPersistentModelIndex();
  if (!index.isValid() || events_ == nullptr) return;
  QTreeWidgetItem* item = itemFromIndex(index);
  const std::string text = FromQt(item->text(0));
  Tell([&] { events_->Edited(Node(item), text); });
}
