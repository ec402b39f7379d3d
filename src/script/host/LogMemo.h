#pragma once
// The script log window ("LogMemo") as a model: caption, a plain and a rich
// text view (one visible), fonts, geometry, status bar and progress panel.
// The model is the truth; a window (src/ui) mirrors it through ILogMemoView
// and reports the user's moves and closes back. Without a view factory
// (headless) the model stands alone: everything works, nothing is shown.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TLogMemoFont {
  enum Style : uint8_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };
  std::string name = "Courier New";
  int64_t size = 10;
  uint8_t style = 0;
  // Red in the low byte, then green, then blue.
  int64_t color = 0;
  bool operator==(const TLogMemoFont&) const = default;
};

// "B", "I", "U", "S" in any order and case; other characters are ignored.
uint8_t ParseFontStyle(const std::string& letters);
// The letters of the set styles in the order B, I, U, S.
std::string FontStyleLetters(uint8_t style);

// A piece of a rich line with its own attributes.
struct TLogMemoRun {
  std::string text;
  TLogMemoFont font;
  bool operator==(const TLogMemoRun&) const = default;
};

class TLogMemo;

// What a window does for the model. Calls come on the main thread.
class ILogMemoView {
 public:
  virtual ~ILogMemoView() = default;
  virtual void AppendLine(bool rich, const TLogMemoRun& run) = 0;
  virtual void AddToLine(bool rich, const TLogMemoRun& run) = 0;
  virtual void ClearView(bool rich) = 0;
  virtual void SetRichMode(bool rich) = 0;
  virtual void SetPlainFont(const TLogMemoFont& font) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetGeometry(int64_t top, int64_t left, int64_t height, int64_t width) = 0;
  virtual void SetShown(bool shown) = 0;
  virtual void ShowStatusBar(bool shown) = 0;
  virtual void SetStatusMsg(const std::string& text) = 0;
  virtual void ShowProgressPanel(bool shown) = 0;
  virtual void SetActionText(const std::string& text) = 0;
  virtual void SetProgress(int64_t position) = 0;
  // The model is done with the window: close it and free it (later).
  virtual void Dispose() = 0;
  // The model goes but the window stays open on its own until the user
  // closes it ("Remain").
  virtual void Detach() = 0;
};

class TLogMemo {
 public:
  using ViewFactory = std::function<ILogMemoView*(TLogMemo&)>;
  // Where the windows come from; none (headless): the model stands alone.
  static void SetViewFactory(ViewFactory factory);

  // Opens the window when there is a factory.
  TLogMemo();
  ~TLogMemo();
  TLogMemo(const TLogMemo&) = delete;
  TLogMemo& operator=(const TLogMemo&) = delete;

  // Closed by Close or by the user with abort-on-close: every call then does
  // nothing and every getter answers "" or 0.
  bool Closed() const { return closed_; }
  bool Shown() const { return shown_; }
  bool RichMode() const { return rich_; }

  void Log(const std::string& text);
  void AddToLine(const std::string& text);
  void Clear();
  void Show();
  void Hide();
  void SetCaption(const std::string& caption);
  std::string Caption() const { return closed_ ? "" : caption_; }
  // The font the next text gets: the plain view's while it is visible, else
  // the rich view's current attributes.
  const TLogMemoFont& Font() const { return rich_ ? richFont_ : plainFont_; }
  void SetFont(const TLogMemoFont& font);
  void SetSize(int64_t height, int64_t width);
  void SetPosition(int64_t top, int64_t left);
  int64_t Top() const { return closed_ ? 0 : top_; }
  int64_t Left() const { return closed_ ? 0 : left_; }
  int64_t Height() const { return closed_ ? 0 : height_; }
  int64_t Width() const { return closed_ ? 0 : width_; }
  void SetRemain() { remain_ = true; }
  bool Remains() const { return remain_; }
  void Close();
  void ShowStatusBar(bool shown);
  bool StatusBarShown() const { return statusBar_; }
  void SetStatusMsg(const std::string& text);
  const std::string& StatusMsg() const { return statusMsg_; }
  void ShowProgressPanel(bool shown);
  bool ProgressPanelShown() const { return progressPanel_; }
  void SetActionText(const std::string& text);
  const std::string& ActionText() const { return actionText_; }
  void SetProgress(int64_t position);
  int64_t Progress() const { return progress_; }
  void SetUseRichEdit(bool rich);
  // What the user's close runs instead of hiding; empty: hide only.
  void SetOnUserClose(std::function<void()> abortScript) { abortScript_ = std::move(abortScript); }
  bool AbortsOnClose() const { return static_cast<bool>(abortScript_); }

  // The text of the views, one entry per line.
  const std::vector<std::string>& PlainLines() const { return plainLines_; }
  const std::vector<std::vector<TLogMemoRun>>& RichLines() const { return richLines_; }

  // From the window: the user moved or resized it, or closed it.
  void UserGeometry(int64_t top, int64_t left, int64_t height, int64_t width);
  void UserClose();

  // The instance goes: the window closes with it unless Remain was called.
  void Release();

 private:
  ILogMemoView* view_ = nullptr;
  bool closed_ = false;
  bool shown_ = true;
  bool rich_ = false;
  bool remain_ = false;
  std::string caption_ = "Script window";
  TLogMemoFont plainFont_;
  TLogMemoFont richFont_;
  int64_t top_ = 100;
  int64_t left_ = 100;
  int64_t height_ = 300;
  int64_t width_ = 500;
  bool statusBar_ = false;
  std::string statusMsg_;
  bool progressPanel_ = false;
  std::string actionText_;
  int64_t progress_ = 0;
  std::vector<std::string> plainLines_;
  std::vector<std::vector<TLogMemoRun>> richLines_;
  std::function<void()> abortScript_;
};
