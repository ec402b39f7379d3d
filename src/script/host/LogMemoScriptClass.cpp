/*
 * Each script method pops its operands from the context, checks some of them, and forwards them to
 * the TLogMemo model; getters push results back. Font changes go through ChangeFont, which copies
 * the active mode's font, edits one field and sets the copy back, so the other attributes are
 * kept. AbortScriptOnWindowClose installs a user-close handler that captures only the services
 * pointer and a task ID. The task is looked up again when the window is closed. Methods maps
 * script names to these members.
 */
#include "script/host/LogMemoScriptClass.h"


#include "runtime/Exception.h"
#include "script/SLContextImpl.h"
#include "script/ScriptTaskInterface.h"
#include "script/host/ScriptTaskManager.h"

namespace {

// SetFontSize accepts sizes from 1 to this bound inclusive.
constexpr int64_t kMaxFontSize = 1638;  // what a point size can hold

// For example: "TLogMemoScriptClass.SetFontSize: invalid font size 0".
[[noreturn]] void Invalid(const char* method, const std::string& what) {
  throw Exception(std::string("TLogMemoScriptClass.") + method + ": " + what);
}

}  // namespace

// Edits the active mode's font, so in rich mode only text logged afterwards is affected; once
// closed, SetFont drops the change.
template <typename Change>
void TLogMemoInstance::ChangeFont(Change change) {
  TLogMemoFont font = memo_.Font();
  change(font);
  memo_.SetFont(font);
}

void TLogMemoInstance::Log(TContextInterface& c) { memo_.Log(c.PopString()); }
void TLogMemoInstance::Clear(TContextInterface&) { memo_.Clear(); }
void TLogMemoInstance::Show(TContextInterface&) { memo_.Show(); }
void TLogMemoInstance::Hide(TContextInterface&) { memo_.Hide(); }
void TLogMemoInstance::SetCaption(TContextInterface& c) { memo_.SetCaption(c.PopString()); }
void TLogMemoInstance::GetCaption(TContextInterface& c) { c.PushString(memo_.Caption()); }

void TLogMemoInstance::SetFontName(TContextInterface& c) {
  // The name is popped before anything else, so the operand leaves the stack even when the memo is
  // closed.
  std::string name = c.PopString();
  ChangeFont([&](TLogMemoFont& font) { font.name = std::move(name); });
}

// Font() has no closed check of its own, so the empty answer for a closed memo is made here.
void TLogMemoInstance::GetFontName(TContextInterface& c) { c.PushString(memo_.Closed() ? "" : memo_.Font().name); }

void TLogMemoInstance::SetFontSize(TContextInterface& c) {
  const int64_t size = c.PopInteger();
  // The operand is already popped, which keeps the stack balanced; a closed memo takes any size
  // without an error.
  if (memo_.Closed()) return;
  if (size < 1 || size > kMaxFontSize) Invalid("SetFontSize", "invalid font size " + std::to_string(size));
  ChangeFont([&](TLogMemoFont& font) { font.size = size; });
}

void TLogMemoInstance::GetFontSize(TContextInterface& c) { c.PushInteger(memo_.Closed() ? 0 : memo_.Font().size); }

void TLogMemoInstance::SetFontStyle(TContextInterface& c) {
  // Unknown letters are ignored, so an empty or unrecognised string clears every style.
  const uint8_t style = ParseFontStyle(c.PopString());
  ChangeFont([&](TLogMemoFont& font) { font.style = style; });
}

void TLogMemoInstance::GetFontStyle(TContextInterface& c) {
  c.PushString(memo_.Closed() ? "" : FontStyleLetters(memo_.Font().style));
}

void TLogMemoInstance::SetFontColor(TContextInterface& c) {
  const int64_t color = c.PopInteger();
  // The colour is stored unchecked; the header gives red in the low byte, then green, then blue.
  ChangeFont([&](TLogMemoFont& font) { font.color = color; });
}

void TLogMemoInstance::GetFontColor(TContextInterface& c) { c.PushInteger(memo_.Closed() ? 0 : memo_.Font().color); }

void TLogMemoInstance::SetSize(TContextInterface& c) {
  // Height is popped first (top of stack), then width; zero is accepted, and negatives throw only
  // while the memo is open.
  const int64_t height = c.PopInteger();
  const int64_t width = c.PopInteger();
  if (memo_.Closed()) return;
  if (height < 0 || width < 0)
    Invalid("SetSize", "invalid size " + std::to_string(height) + " x " + std::to_string(width));
  memo_.SetSize(height, width);
}

// The width first, so that SetSize takes back what GetSize gave.
void TLogMemoInstance::GetSize(TContextInterface& c) {
  // Once the memo is closed, both values are 0.
  c.PushInteger(memo_.Width());
  c.PushInteger(memo_.Height());
}

void TLogMemoInstance::SetPosition(TContextInterface& c) {
  // Top is popped first; positions are not checked, so negative values pass.
  const int64_t top = c.PopInteger();
  const int64_t left = c.PopInteger();
  memo_.SetPosition(top, left);
}

void TLogMemoInstance::GetPosition(TContextInterface& c) {
  // Left goes in first and top ends on top, matching SetPosition, which pops top first.
  c.PushInteger(memo_.Left());
  c.PushInteger(memo_.Top());
}

void TLogMemoInstance::Remain(TContextInterface&) { memo_.SetRemain(); }
void TLogMemoInstance::Close(TContextInterface&) { memo_.Close(); }
void TLogMemoInstance::ShowStatusBar(TContextInterface& c) { memo_.ShowStatusBar(c.PopBoolean()); }
void TLogMemoInstance::SetStatusMsg(TContextInterface& c) { memo_.SetStatusMsg(c.PopString()); }
void TLogMemoInstance::ShowProgressPanel(TContextInterface& c) { memo_.ShowProgressPanel(c.PopBoolean()); }
void TLogMemoInstance::SetActionText(TContextInterface& c) { memo_.SetActionText(c.PopString()); }
void TLogMemoInstance::SetProgress(TContextInterface& c) { memo_.SetProgress(c.PopInteger()); }
void TLogMemoInstance::AddToLine(TContextInterface& c) { memo_.AddToLine(c.PopString()); }
void TLogMemoInstance::SetUseRichEdit(TContextInterface& c) { memo_.SetUseRichEdit(c.PopBoolean()); }

void TLogMemoInstance::AbortScriptOnWindowClose(TContextInterface& c) {
  // False removes the handler, so a user close then only hides the window.
  if (!c.PopBoolean()) {
    memo_.SetOnUserClose(nullptr);
    return;
  }
  // taskId stays 0 when the context is not a TSLContextImplementation or has no owner task; the
  // handler then aborts nothing.
  uint32_t taskId = 0;
  if (auto* context = dynamic_cast<TSLContextImplementation*>(&c.Context()))
    if (auto* task = static_cast<TScriptTaskInterface*>(context->GetOwnerTask())) taskId = task->GetID();
  // A copy of the pointer is captured, not the environment reference, so the handler holds no
  // reference into this instance.
  const TProgramServices* services = environment_.services;
  // The task, not the context: a run that has ended (or a task that is gone)
  // is left alone and the window only closes.
  memo_.SetOnUserClose([services, taskId] {
    // Resolved at close time; with no manager or an ID of 0, the close only closes the window,
    // because UserClose has already called Close.
    TScriptTaskManager* manager = services != nullptr ? services->Find<TScriptTaskManager>() : nullptr;
    if (manager == nullptr || taskId == 0) return;
    TScriptTaskInterface* task = manager->TaskWithID(taskId);
    // Only a task that is still registered and still running is aborted.
    if (task != nullptr && task->IsRunning()) task->Abort();
  });
}

// Built once on the first call and shared by every instance.
const std::vector<TLogMemoInstance::TMethodEntry>& TLogMemoInstance::Methods() {
  using M = TLogMemoInstance;
  static const std::vector<TMethodEntry> methods = {
      {"Log", &M::Log},
      {"Clear", &M::Clear},
      {"Show", &M::Show},
      {"Hide", &M::Hide},
      {"SetCaption", &M::SetCaption},
      {"GetCaption", &M::GetCaption},
      {"SetFontName", &M::SetFontName},
      {"GetFontName", &M::GetFontName},
      {"SetFontSize", &M::SetFontSize},
      {"GetFontSize", &M::GetFontSize},
      {"SetFontStyle", &M::SetFontStyle},
      {"GetFontStyle", &M::GetFontStyle},
      {"SetSize", &M::SetSize},
      {"GetSize", &M::GetSize},
      {"SetPosition", &M::SetPosition},
      {"GetPosition", &M::GetPosition},
      {"Remain", &M::Remain},
      {"Close", &M::Close},
      {"ShowStatusBar", &M::ShowStatusBar},
      {"SetStatusMsg", &M::SetStatusMsg},
      {"ShowProgressPanel", &M::ShowProgressPanel},
      {"SetActionText", &M::SetActionText},
      {"SetProgress", &M::SetProgress},
      {"AbortScriptOnWindowClose", &M::AbortScriptOnWindowClose},
      {"AddToLine", &M::AddToLine},
      {"SetUseRichEdit", &M::SetUseRichEdit},
      {"SetFontColor", &M::SetFontColor},
      {"GetFontColor", &M::GetFontColor},
  };
  return methods;
}
