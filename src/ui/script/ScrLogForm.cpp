/*
 * Builds the Qt window for a TLogMemo script log and keeps it in step with the model. The
 * constructor stacks a plain and a rich text view, adds a progress panel and a status bar, then
 * copies the model's caption, font, mode, panels, geometry and visibility in. The model drives the
 * window through the ILogMemoView overrides, and the window reports moves, resizes and user closes
 * back through model_. Dispose and Detach both null model_, after which a close is accepted.
 * Detached windows go into a static list so RemoveQtLogMemo can delete whichever of them still
 * exist.
 */
#include "ui/script/ScrLogForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ui/QtColor.h"
#include "ui/QtText.h"

namespace {

// Windows left open by "Remain" after their script instance went.
std::vector<QPointer<TScrLogForm>>& Remaining() {
  // QPointer entries turn null when a detached window deletes itself on close (WA_DeleteOnClose),
  // so the list holds no dangling pointers, and deleting through data() on a null entry does
  // nothing.
  static std::vector<QPointer<TScrLogForm>> windows;
  return windows;
}

// Works for both QPlainTextEdit and QTextEdit, which share verticalScrollBar() through
// QAbstractScrollArea; setting the bar to its maximum keeps the newest text in view.
template <class View>
void ScrollToEnd(View& view) {
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
}

}  // namespace

TScrLogForm::TScrLogForm(TLogMemo& model) : model_(&model) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  views_ = new QStackedWidget(this);
  plain_ = new QPlainTextEdit(views_);
  plain_->setReadOnly(true);
  plain_->setObjectName("PlainView");
  rich_ = new QTextEdit(views_);
  rich_->setReadOnly(true);
  rich_->setObjectName("RichView");
  views_->addWidget(plain_);
  views_->addWidget(rich_);
  layout->addWidget(views_, 1);

  progressPanel_ = new QWidget(this);
  auto* panelLayout = new QHBoxLayout(progressPanel_);
  action_ = new QLabel(progressPanel_);
  progress_ = new QProgressBar(progressPanel_);
  progress_->setRange(0, 100);
  panelLayout->addWidget(action_, 1);
  panelLayout->addWidget(progress_, 1);
  layout->addWidget(progressPanel_);

  status_ = new QStatusBar(this);
  statusPanel_ = new QLabel(status_);
  status_->addWidget(statusPanel_, 1);
  layout->addWidget(status_);

  // The model's state is applied in the constructor so the window starts as the model stands;
  // SetShown comes last, so the window only appears once its content, panels and geometry are set.
  SetCaption(model.Caption());
  SetPlainFont(model.Font());
  SetRichMode(model.RichMode());
  ShowProgressPanel(model.ProgressPanelShown());
  ShowStatusBar(model.StatusBarShown());
  SetGeometry(model.Top(), model.Left(), model.Height(), model.Width());
  SetShown(model.Shown());
}

QFont TScrLogForm::ToQFont(const TLogMemoFont& font) {
  QFont result(ToQt(font.name));
  // The point size is clamped to 1..1638 before narrowing, so a zero, negative or huge model size
  // still gives a usable QFont; 0 becomes 1 and 5000 becomes 1638.
  result.setPointSize(static_cast<int>(std::clamp<int64_t>(font.size, 1, 1638)));
  result.setBold(font.style & TLogMemoFont::kBold);
  result.setItalic(font.style & TLogMemoFont::kItalic);
  result.setUnderline(font.style & TLogMemoFont::kUnderline);
  result.setStrikeOut(font.style & TLogMemoFont::kStrikeOut);
  return result;
}

QColor TScrLogForm::ToQColor(int64_t color) const { return ColorOf(color, palette().color(QPalette::Text)); }

QTextCharFormat TScrLogForm::FormatOf(const TLogMemoFont& font) const {
  QTextCharFormat format;
  format.setFont(ToQFont(font));
  format.setForeground(ToQColor(font.color));
  return format;
}

void TScrLogForm::AppendLine(bool rich, const TLogMemoRun& run) {
  if (!rich) {
    plain_->appendPlainText(ToQt(run.text));
    ScrollToEnd(*plain_);
    return;
  }
  QTextCursor cursor(rich_->document());
  cursor.movePosition(QTextCursor::End);
  // A block is opened only when the document already has text, so the first line does not start
  // with an empty paragraph.
  if (!rich_->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(ToQt(run.text), FormatOf(run.font));
  ScrollToEnd(*rich_);
}

// Continues the last line: the text goes at the end without a new block, so in rich mode one line
// can carry several runs with different fonts.
void TScrLogForm::AddToLine(bool rich, const TLogMemoRun& run) {
  if (!rich) {
    QTextCursor cursor(plain_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToQt(run.text));
    ScrollToEnd(*plain_);
    return;
  }
  QTextCursor cursor(rich_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(ToQt(run.text), FormatOf(run.font));
  ScrollToEnd(*rich_);
}

void TScrLogForm::ClearView(bool rich) {
  if (rich)
    rich_->clear();
  else
    plain_->clear();
}

// Only the visible widget changes; both documents keep their content, so switching back shows what
// was written in that mode.
void TScrLogForm::SetRichMode(bool rich) { views_->setCurrentWidget(rich ? static_cast<QWidget*>(rich_) : plain_); }

void TScrLogForm::SetPlainFont(const TLogMemoFont& font) {
  plain_->setFont(ToQFont(font));
  // The font colour goes into the palette's Text role because the plain view has one colour for
  // all its text.
  QPalette colours = plain_->palette();
  colours.setColor(QPalette::Text, ToQColor(font.color));
  plain_->setPalette(colours);
}

void TScrLogForm::SetCaption(const std::string& caption) { setWindowTitle(ToQt(caption)); }

void TScrLogForm::SetGeometry(int64_t top, int64_t left, int64_t height, int64_t width) {
  // The flag is raised while the model's geometry is applied, so the move and resize events this
  // triggers are not reported back to the model as user changes.
  applyingGeometry_ = true;
  const auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -100000, 100000)); };
  // Values are clamped to ±100000 before narrowing to int; the model's order is top, left, height,
  // width, while setGeometry takes x, y, width, height.
  setGeometry(clampInt(left), clampInt(top), clampInt(width), clampInt(height));
  applyingGeometry_ = false;
}

void TScrLogForm::SetShown(bool shown) { setVisible(shown); }
void TScrLogForm::ShowStatusBar(bool shown) { status_->setVisible(shown); }
void TScrLogForm::SetStatusMsg(const std::string& text) { statusPanel_->setText(ToQt(text)); }
void TScrLogForm::ShowProgressPanel(bool shown) { progressPanel_->setVisible(shown); }
void TScrLogForm::SetActionText(const std::string& text) { action_->setText(ToQt(text)); }

void TScrLogForm::SetProgress(int64_t position) {
  // Clamped to the bar's 0..100 range before narrowing, so 150 shows as 100 and -5 as 0.
  progress_->setValue(static_cast<int>(std::clamp<int64_t>(position, progress_->minimum(), progress_->maximum())));
}

void TScrLogForm::Dispose() {
  // model_ is dropped first so no later event reports back, and deleteLater lets pending events
  // finish before the window is freed.
  model_ = nullptr;
  hide();
  deleteLater();
}

void TScrLogForm::Detach() {
  // The window stays open without a model: a user close is now accepted and, with
  // WA_DeleteOnClose, frees the window, which nulls its entry in Remaining.
  model_ = nullptr;
  setAttribute(Qt::WA_DeleteOnClose);
  Remaining().emplace_back(this);
}

void TScrLogForm::closeEvent(QCloseEvent* event) {
  if (model_ == nullptr) {
    event->accept();
    return;
  }
  // Hidden or closed by the model (which may dispose of this window later).
  event->ignore();
  model_->UserClose();
}

void TScrLogForm::ReportGeometry() {
  // Nothing is reported once the model is gone or while SetGeometry is applying the model's own
  // values.
  if (model_ == nullptr || applyingGeometry_) return;
  const QRect area = geometry();
  model_->UserGeometry(area.top(), area.left(), area.height(), area.width());
}

void TScrLogForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  ReportGeometry();
}

void TScrLogForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ReportGeometry();
}

void InstallQtLogMemo() {
  TLogMemo::SetViewFactory([](TLogMemo& model) -> ILogMemoView* { return new TScrLogForm(model); });
}

void RemoveQtLogMemo() {
  TLogMemo::SetViewFactory(nullptr);
  // Only detached windows are in this list, so windows still attached to a model are not deleted
  // here.
  for (QPointer<TScrLogForm>& window : Remaining()) delete window.data();
  Remaining().clear();
}
