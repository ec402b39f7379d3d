/*
 * Shows a TParameterViewModel as a seven-column list with an edit line and Enter and Cancel
 * buttons under it, plus a status bar with the count and the path. Show hooks the model's
 * OnChanged to Paint and its OnError to a warning box. Selection, double-clicks, Enter, Escape and
 * typed characters are forwarded to the model, which then calls back to repaint. The painting_
 * flag mutes the list's own signals while Paint sets the current row and column widths, so a
 * repaint does not feed back into the model. The dialog methods use the Answer callbacks when set
 * and the real dialogs otherwise.
 */
#include "ui/params/ParAppViewForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QVBoxLayout>

#include "params/ParameterViewModel.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "ui/print/QtPrintTarget.h"
#include "ui/shell/QtFileDialog.h"

namespace {

// The header order matches the row fields Paint writes into columns 0 to 6.
const char* const kColumns[] = {"Name", "Value", "Default", "Min", "Max", "Attr", "UPID"};

// The list's images, drawn: a box for a boolean, a circle for a radio
// choice (filled when on), a bolt for a value writable while running.
QIcon RowIcon(int32_t image) {
  // A negative image means no icon at all.
  if (image < 0) return {};
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::darkGray, 1.2));
  // The on box and the filled radio circle get the green brush; the off shapes are outlines only.
  const bool on = image == TParameterViewModel::imOn || image == TParameterViewModel::imRadioOn;
  painter.setBrush(on ? QBrush(QColor(40, 150, 60)) : Qt::NoBrush);
  if (image == TParameterViewModel::imRadioOn || image == TParameterViewModel::imRadioOff) {
    painter.drawEllipse(QRectF(3, 3, 10, 10));
  } else if (image == TParameterViewModel::imOn || image == TParameterViewModel::imOff) {
    painter.drawRect(QRectF(3, 3, 10, 10));
  } else {
    // Any other non-negative image is drawn as the bolt, filled and without an outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 150, 0));
    painter.drawPolygon(QPolygonF({QPointF(9, 1), QPointF(4, 9), QPointF(8, 9), QPointF(6, 15), QPointF(12, 6),
                                   QPointF(8, 6)}));
  }
  return QIcon(pixmap);
}

}  // namespace

TParAppViewForm::TParAppViewForm()
    : panel_(new QWidget(this)),
      status_(new QWidget(this)),
      list_(new QTreeWidget(panel_)),
      editor_(new QLineEdit(panel_)),
      enter_(new QPushButton(QStringLiteral("Enter"), panel_)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), panel_)),
      count_(new QLabel(status_)),
      path_(new QLabel(status_)),
      panelControl_(*panel_),
      statusControl_(*status_) {
  hide();
  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_, 1);
  auto* edit = new QHBoxLayout;
  edit->addWidget(editor_, 1);
  edit->addWidget(enter_);
  edit->addWidget(cancel_);
  layout->addLayout(edit);
  auto* bar = new QHBoxLayout(status_);
  bar->setContentsMargins(2, 0, 2, 0);
  bar->addWidget(count_);
  bar->addWidget(path_, 1);

  list_->setColumnCount(7);
  QStringList headers;
  for (const char* column : kColumns) headers << QString::fromLatin1(column);
  list_->setHeaderLabels(headers);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->installEventFilter(this);
  editor_->installEventFilter(this);
  path_->installEventFilter(this);
  // The editor stays disabled until a model reports EditEnabled.
  editor_->setEnabled(false);

  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Current-item changes made by Paint are ignored; a cleared current item selects -1.
    if (model_ != nullptr && !painting_) model_->Select(item != nullptr ? list_->indexOfTopLevelItem(item) : -1);
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { ActivateRow(list_->indexOfTopLevelItem(item)); });
  // Return in the editor goes through the Enter button, so both paths run the same handler.
  connect(editor_, &QLineEdit::returnPressed, enter_, &QPushButton::click);
  connect(enter_, &QPushButton::clicked, this, [this] {
    if (model_ == nullptr) return;
    model_->Enter(FromQt(editor_->text()));
    list_->setFocus();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (model_ != nullptr) model_->Cancel();
  });
  showDetails_ = new QAction(QStringLiteral("Show Details"), list_);
  list_->addAction(showDetails_);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(showDetails_, &QAction::triggered, this, [this] {
    if (model_ == nullptr) return;
    // The current widths are stored in the model before it changes which detail columns are shown.
    KeepWidths();
    model_->ToggleDetails();
  });
  connect(list_->header(), &QHeaderView::sectionResized, this, [this] {
    // Resizes by the user are stored in the model; resizes made by Paint are not written back.
    if (!painting_) KeepWidths();
  });
}

TParAppViewForm::~TParAppViewForm() = default;

void TParAppViewForm::Show(TParameterViewModel* model) {
  if (model_ != nullptr) {
    // The outgoing model keeps its widths and loses its callbacks, so it can no longer repaint or
    // warn through this form.
    KeepWidths();
    model_->OnChanged = nullptr;
    model_->OnError = nullptr;
  }
  model_ = model;
  if (model_ != nullptr) {
    model_->OnChanged = [this] { Paint(); };
    model_->OnError = [this](const std::string& text) { ShowBox(QMessageBox::Warning, text); };
  }
  Paint();
}

void TParAppViewForm::KeepWidths() {
  if (model_ == nullptr) return;
  std::array<int, TParameterClient::kColumns> widths{};
  for (int i = 0; i < TParameterClient::kColumns; ++i) widths[static_cast<size_t>(i)] = list_->columnWidth(i);
  model_->KeepWidths(widths);
}

void TParAppViewForm::Paint() {
  painting_ = true;
  // With no model every part is emptied and the editor disabled; painting_ has to be reset before
  // this early return.
  if (model_ == nullptr) {
    list_->clear();
    editor_->clear();
    editor_->setEnabled(false);
    count_->clear();
    path_->clear();
    painting_ = false;
    return;
  }
  // Items are reused: surplus ones are removed from the top, missing ones are appended, then each
  // text is rewritten if needed.
  const std::vector<TParameterRow>& rows = model_->Rows();
  while (list_->topLevelItemCount() > static_cast<int>(rows.size())) delete list_->takeTopLevelItem(0);
  while (list_->topLevelItemCount() < static_cast<int>(rows.size())) {
    auto* item = new QTreeWidgetItem(list_);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i));
    const TParameterRow& row = rows[i];
    const std::string* texts[] = {&row.Name, &row.Value, &row.Default, &row.Min, &row.Max, &row.Attr, &row.UPID};
    // A text is set only when it differs, which spares item updates on every repaint.
    for (int c = 0; c < 7; ++c)
      if (item->text(c) != ToQt(*texts[c])) item->setText(c, ToQt(*texts[c]));
    // UserRole holds image + 1, so a fresh item's empty data (0) matches image -1, which has no
    // icon. The icon is redrawn only when the image changes; for example, image 2 is stored as 3.
    if (item->data(0, Qt::UserRole).toInt() != row.Image + 1) {
      item->setData(0, Qt::UserRole, row.Image + 1);
      item->setIcon(0, RowIcon(row.Image));
    }
  }
  const auto widths = model_->ColumnWidths();
  for (int c = 0; c < 7; ++c) {
    // The header keeps a minimum width: a hidden detail column is hidden, not narrow.
    const int width = widths[static_cast<size_t>(c)];
    // A width of 0 hides the column; for example, widths {120, 80, 0, ...} hide Default and keep
    // the others at their stored sizes.
    list_->setColumnHidden(c, width == 0);
    if (width > 0) list_->setColumnWidth(c, width);
  }
  showDetails_->setText(model_->ShowDetails() ? QStringLiteral("Hide Details") : QStringLiteral("Show Details"));
  const int selected = model_->Selected();
  // A selection of -1 clears the current item.
  list_->setCurrentItem(selected >= 0 ? list_->topLevelItem(selected) : nullptr);
  // Text being typed into the focused editor is kept; otherwise the model's edit text replaces it.
  if (!editor_->hasFocus() || editor_->text().isEmpty()) editor_->setText(ToQt(model_->EditText()));
  editor_->setEnabled(model_->EditEnabled());
  enter_->setEnabled(model_->EditEnabled());
  count_->setText(QStringLiteral("%1 parameters").arg(rows.size()));
  path_->setText(ToQt(model_->Path()));
  painting_ = false;
}

void TParAppViewForm::ActivateRow(int row) {
  if (model_ == nullptr || row < 0) return;
  // When the model does not handle the activation itself and editing is allowed, focus moves to
  // the editor.
  if (!model_->Activate(row) && model_->EditEnabled()) editor_->setFocus();
}

bool TParAppViewForm::eventFilter(QObject* watched, QEvent* event) {
  // Without a model no event is intercepted.
  if (model_ == nullptr) return QWidget::eventFilter(watched, event);
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      ActivateRow(model_->Selected());
      return true;
    }
    const QString text = key->text();
    // Only a single printable ASCII character is offered to StartEditing; arrows and other keys
    // reach the list as usual.
    if (text.size() == 1 && text[0].isPrint() && text[0].unicode() < 0x80 &&
        model_->StartEditing(static_cast<char>(text[0].unicode()))) {
      editor_->setText(ToQt(model_->EditText()));
      editor_->setFocus();
      // The cursor goes to the end, so further typing appends.
      editor_->end(false);
      return true;
    }
  }
  if (watched == editor_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Paint leaves the focused editor's text alone, so after Cancel the text is reset here from
    // the model.
    cancel_->click();
    editor_->setText(ToQt(model_->EditText()));
    list_->setFocus();
    return true;
  }
  if (watched == path_ && event->type() == QEvent::MouseButtonDblClick) {
    QApplication::clipboard()->setText(path_->text());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

std::optional<std::string> TParAppViewForm::AskFile(const std::string& filter, const std::string& defaultExt,
                                                    bool save) {
  if (AnswerFile) return AnswerFile(filter, save);
  return AskFileWithDialog(this, ToQt(filter), ToQt(defaultExt), save);
}

std::optional<std::string> TParAppViewForm::ChooseOne(const std::string& caption,
                                                      const std::vector<std::string>& entries) {
  if (AnswerChoice) return AnswerChoice(entries);
  QStringList items;
  for (const std::string& entry : entries) items << ToQt(entry);
  bool ok = false;
  // The item list is not editable and starts at the first entry; cancelling the dialog gives
  // nullopt.
  const QString chosen = QInputDialog::getItem(this, ToQt(caption), QStringLiteral("Parameter class:"), items, 0,
                                               false, &ok);
  if (!ok) return std::nullopt;
  return FromQt(chosen);
}

bool TParAppViewForm::ConfirmWrite(const std::vector<TSetDifference>& differences) {
  if (AnswerConfirm) return AnswerConfirm(differences);
  QString details;
  // Each line reads like "Caption (Name): drive 10, file 12", with "-" for an empty drive value.
  for (const TSetDifference& d : differences)
    details += ToQt(d.Caption + " (" + d.Name + "): drive " + (d.DriveText.empty() ? "-" : d.DriveText) + ", file " +
                    d.FileText + "\n");
  QMessageBox box(QMessageBox::Question, QStringLiteral("Load Parameter Set"),
                  QStringLiteral("%1 values of the set differ from the drive's. Write them?").arg(differences.size()),
                  QMessageBox::Yes | QMessageBox::Cancel, this);
  box.setDetailedText(details);
  return box.exec() == QMessageBox::Yes;
}

void TParAppViewForm::Beep() {
  // Each call is counted in Beeps, whether or not the platform makes a sound.
  ++Beeps;
  QApplication::beep();
}

void TParAppViewForm::ShowMessage(const std::string& text) { ShowBox(QMessageBox::Information, text); }

void TParAppViewForm::ShowBox(QMessageBox::Icon icon, const std::string& text) { ShowMessageBox(this, icon, text); }

std::unique_ptr<IPrintTarget> TParAppViewForm::ChoosePrinter() {
  if (AnswerPrinter) return AnswerPrinter();
  return ::ChoosePrinter(this);
}

void InstallQtParameterViews() {
  // Until RemoveQtParameterViews clears it, each form the factory makes is a new TParAppViewForm.
  TParAppViewFactory::SetFormMaker([]() -> std::unique_ptr<IParameterViewForm> {
    return std::make_unique<TParAppViewForm>();
  });
}

void RemoveQtParameterViews() { TParAppViewFactory::SetFormMaker(nullptr); }
