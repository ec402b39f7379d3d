#pragma once
// A script-built window ("Form") as a model: caption, geometry, border, the
// controls by name, and what the user did (the last button, texts typed,
// boxes ticked). The model is the truth; a window (src/ui) mirrors it
// through IScriptFormView and reports the user's moves back. Without a view
// factory (headless) the model stands alone: every method works, nothing is
// shown, a modal run answers Cancel at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class TFormControlKind { Label, Edit, Button, Check, Radio, Group, Combo };
enum class TFormBorder { Sizeable, Single, Dialog };

// The modal results a run ends with when the window is closed otherwise.
constexpr int64_t kModalOk = 1;
constexpr int64_t kModalCancel = 2;

struct TFormControl {
  TFormControlKind kind = TFormControlKind::Label;
  std::string name;
  // Index of the group it sits in; none: the window itself.
  std::optional<size_t> parent;
  // Caption of labels, buttons, boxes and groups; the text of an edit.
  std::string text;
  // Relative to the parent. A label's size follows its text (0 × 0 here).
  int64_t top = 0;
  int64_t left = 0;
  int64_t width = 0;
  int64_t height = 0;
  int64_t modalResult = 0;  // buttons
  bool checked = false;     // check boxes and radio buttons
  bool enabled = true;
  bool visible = true;
  std::vector<std::string> items;  // combo boxes
  int64_t selected = -1;           // combo boxes: none
};

struct TControlSize {
  int64_t width;
  int64_t height;
};

// The default sizes of the kinds that have one (width × height).
struct TFormDefaultSizes {
  TControlSize edit{121, 21};
  TControlSize button{75, 25};
  TControlSize check{97, 17};
  TControlSize radio{113, 17};
  TControlSize combo{145, 21};
};

// What the user did, as the window's events name it: "ButtonClick" (with
// the button's name and modal result), "FormClose", "FormClick",
// "FormDeactivate".
struct TFormEvent {
  std::string event;
  std::string name;
  int64_t modalResult = 0;
};

class TScriptForm;

// What a window does for the model. Calls come on the main thread.
class IScriptFormView {
 public:
  virtual ~IScriptFormView() = default;
  // The control at index in the model's list was added (its parent comes
  // before it).
  virtual void AddControl(size_t index, const TFormControl& control) = 0;
  // Its state changed: text, check, enabled, visible, items or selection.
  virtual void UpdateControl(size_t index, const TFormControl& control) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetGeometry(int64_t top, int64_t left, int64_t height, int64_t width) = 0;
  virtual void SetBorder(TFormBorder border) = 0;
  virtual void SetShown(bool shown) = 0;
  // Shows the window modally until EndModal or a close; answers the result
  // (a close: kModalCancel).
  virtual int64_t RunModal() = 0;
  virtual void EndModal(int64_t result) = 0;
  // The model goes: close the window and free it (later).
  virtual void Dispose() = 0;
};

class TScriptForm {
 public:
  using ViewFactory = std::function<IScriptFormView*(TScriptForm&)>;
  // Where the windows come from; none (headless): the model stands alone.
  static void SetViewFactory(ViewFactory factory);

  // The window is centred on a screen of this size until its view places it;
  // it stays centred when its size changes before it is first shown and
  // placed.
  static constexpr int64_t kScreenWidth = 1024;
  static constexpr int64_t kScreenHeight = 768;

  // Opens the (hidden) window when there is a factory.
  TScriptForm(std::string caption, int64_t height, int64_t width);
  ~TScriptForm();
  TScriptForm(const TScriptForm&) = delete;
  TScriptForm& operator=(const TScriptForm&) = delete;

  bool HasWindow() const { return view_ != nullptr; }
  // What the user does reaches the owner here (after the model took it in).
  void SetOnEvent(std::function<void(const TFormEvent&)> onEvent) { onEvent_ = std::move(onEvent); }

  // Shows modally and answers the modal result; headless kModalCancel.
  int64_t Execute();
  void Show();
  void Hide();
  bool Shown() const { return shown_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int64_t Top() const { return top_; }
  int64_t Left() const { return left_; }
  int64_t Height() const { return height_; }
  int64_t Width() const { return width_; }
  void SetSize(int64_t height, int64_t width);
  void SetPosition(int64_t top, int64_t left);
  TFormBorder Border() const { return border_; }
  void SetBorder(TFormBorder border);

  TFormDefaultSizes& DefaultSizes() { return sizes_; }
  // Adds a control (the parent is the named group, else the window); a
  // name another control has already is refused. Answers its index.
  size_t Add(TFormControl control, const std::string& parent, const std::string& who = "TScriptForm.Add");
  const std::vector<TFormControl>& Controls() const { return controls_; }
  // The control of that name (ASCII case ignored); none: nullptr.
  const TFormControl* Find(const std::string& name) const;
  std::optional<size_t> IndexOf(const std::string& name) const;
  // Changes the control at index and tells the window; a radio button that
  // becomes checked unchecks the others of its parent.
  void Change(size_t index, const std::function<void(TFormControl&)>& change);

  // The button clicked last; none: nullptr.
  const TFormControl* LastButton() const;

  // From the window: the user's moves.
  void UserClick(const std::string& buttonName);
  void UserClose();
  void UserFormClick();
  void UserDeactivate();
  void UserText(const std::string& name, const std::string& text);
  void UserChecked(const std::string& name, bool checked);
  void UserSelected(const std::string& name, int64_t index);
  void UserGeometry(int64_t top, int64_t left, int64_t height, int64_t width);

 private:
  void Notify(const TFormEvent& event);
  // updateView: false when the window unchecked them itself.
  void UncheckOtherRadios(size_t index, bool updateView = true);

  IScriptFormView* view_ = nullptr;
  std::function<void(const TFormEvent&)> onEvent_;
  std::string caption_;
  int64_t top_ = 0;
  int64_t left_ = 0;
  int64_t height_ = 0;
  int64_t width_ = 0;
  TFormBorder border_ = TFormBorder::Sizeable;
  bool shown_ = false;
  bool modal_ = false;
  bool placed_ = false;  // shown once, or moved by the script
  TFormDefaultSizes sizes_;
  std::vector<TFormControl> controls_;
  std::optional<size_t> lastButton_;
  // Whether this model still lives when a modal run returns.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
