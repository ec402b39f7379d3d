/*
 * Keeps the log window's state as a model and mirrors it to an optional ILogMemoView made by one
 * process-wide factory. Every mutator except UserGeometry and Release returns early once closed_;
 * the others update the model field first, then forward the change to the view if there is one.
 * Text goes to plainLines_ or richLines_, whichever mode is active at the call, and existing lines
 * never move between them. Close and Release both take the view pointer with std::exchange, so a
 * view is disposed or detached at most once.
 */
#include "script/host/LogMemo.h"

#include <cctype>
#include <utility>

namespace {

// A function-local static, so the factory exists at first use whatever the static initialisation
// order; an empty function means headless.
TLogMemo::ViewFactory& Factory() {
  static TLogMemo::ViewFactory factory;
  return factory;
}

// One table serves both parsing and printing, so both use the order B, I, U, S.
constexpr struct {
  char letter;
  uint8_t bit;
} kStyleLetters[] = {{'B', TLogMemoFont::kBold},
                     {'I', TLogMemoFont::kItalic},
                     {'U', TLogMemoFont::kUnderline},
                     {'S', TLogMemoFont::kStrikeOut}};

}  // namespace

// Each character is uppercased and matched against every entry, e.g. "bu" gives kBold | kUnderline
// = 5; a repeated letter just sets the same bit again.
uint8_t ParseFontStyle(const std::string& letters) {
  uint8_t style = 0;
  for (const char c : letters)
    for (const auto& entry : kStyleLetters)
      if (std::toupper(static_cast<unsigned char>(c)) == entry.letter) style |= entry.bit;
  return style;
}

// For example, style 9 gives "BS"; bits outside the table are dropped.
std::string FontStyleLetters(uint8_t style) {
  std::string letters;
  for (const auto& entry : kStyleLetters)
    if (style & entry.bit) letters.push_back(entry.letter);
  return letters;
}

void TLogMemo::SetViewFactory(ViewFactory factory) { Factory() = std::move(factory); }

TLogMemo::TLogMemo() {
  // The factory gets *this so the window can report the user's moves and closes back to this
  // model.
  if (Factory()) view_ = Factory()(*this);
}

TLogMemo::~TLogMemo() { Release(); }

void TLogMemo::Log(const std::string& text) {
  if (closed_) return;
  // The run captures the font of the active mode at this moment.
  const TLogMemoRun run{text, Font()};
  if (rich_)
    richLines_.push_back({run});
  else
    plainLines_.push_back(text);
  if (view_) view_->AppendLine(rich_, run);
}

void TLogMemo::AddToLine(const std::string& text) {
  if (closed_) return;
  const TLogMemoRun run{text, Font()};
  // With no line yet in the active mode, the text starts the first line through Log.
  if (rich_ ? richLines_.empty() : plainLines_.empty()) {
    Log(text);
    return;
  }
  if (rich_)
    richLines_.back().push_back(run);
  else
    plainLines_.back() += text;
  if (view_) view_->AddToLine(rich_, run);
}

void TLogMemo::Clear() {
  if (closed_) return;
  if (rich_)
    richLines_.clear();
  else
    plainLines_.clear();
  if (view_) view_->ClearView(rich_);
}

void TLogMemo::Show() {
  if (closed_) return;
  shown_ = true;
  if (view_) view_->SetShown(true);
}

void TLogMemo::Hide() {
  if (closed_) return;
  shown_ = false;
  if (view_) view_->SetShown(false);
}

void TLogMemo::SetCaption(const std::string& caption) {
  if (closed_) return;
  caption_ = caption;
  if (view_) view_->SetCaption(caption);
}

void TLogMemo::SetFont(const TLogMemoFont& font) {
  if (closed_) return;
  if (rich_) {
    richFont_ = font;  // later runs carry it
    return;
  }
  plainFont_ = font;
  if (view_) view_->SetPlainFont(font);
}

void TLogMemo::SetSize(int64_t height, int64_t width) {
  if (closed_) return;
  height_ = height;
  width_ = width;
  // Size and position changes both send all four values in one call.
  if (view_) view_->SetGeometry(top_, left_, height_, width_);
}

void TLogMemo::SetPosition(int64_t top, int64_t left) {
  if (closed_) return;
  top_ = top;
  left_ = left;
  if (view_) view_->SetGeometry(top_, left_, height_, width_);
}

void TLogMemo::ShowStatusBar(bool shown) {
  if (closed_) return;
  statusBar_ = shown;
  if (view_) view_->ShowStatusBar(shown);
}

void TLogMemo::SetStatusMsg(const std::string& text) {
  if (closed_) return;
  statusMsg_ = text;
  if (view_) view_->SetStatusMsg(text);
}

void TLogMemo::ShowProgressPanel(bool shown) {
  if (closed_) return;
  progressPanel_ = shown;
  if (view_) view_->ShowProgressPanel(shown);
}

void TLogMemo::SetActionText(const std::string& text) {
  if (closed_) return;
  actionText_ = text;
  if (view_) view_->SetActionText(text);
}

void TLogMemo::SetProgress(int64_t position) {
  if (closed_) return;
  progress_ = position;
  if (view_) view_->SetProgress(position);
}

void TLogMemo::SetUseRichEdit(bool rich) {
  if (closed_) return;
  // Switching mode copies no lines; each view keeps its own text.
  rich_ = rich;
  if (view_) view_->SetRichMode(rich);
}

void TLogMemo::Close() {
  if (closed_) return;
  closed_ = true;
  shown_ = false;
  // view_ is cleared before Dispose, so the later Release from the destructor finds nothing left
  // to free.
  if (ILogMemoView* view = std::exchange(view_, nullptr)) view->Dispose();
}

// Stores the window's geometry without calling back into the view, even after Close; the getters
// still answer 0 once closed.
void TLogMemo::UserGeometry(int64_t top, int64_t left, int64_t height, int64_t width) {
  top_ = top;
  left_ = left;
  height_ = height;
  width_ = width;
}

void TLogMemo::UserClose() {
  if (closed_) return;
  if (!abortScript_) {
    Hide();
    return;
  }
  // The handler runs only after Close, so the memo is already closed when the abort happens.
  const std::function<void()> abort = abortScript_;
  Close();
  abort();
}

void TLogMemo::Release() {
  ILogMemoView* view = std::exchange(view_, nullptr);
  if (view == nullptr) return;
  // The window stays open on its own only with Remain set and the memo not closed; in every other
  // case it is disposed.
  if (remain_ && !closed_)
    view->Detach();
  else
    view->Dispose();
}
