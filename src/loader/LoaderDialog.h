#pragma once
// The loader dialog's content: the client's title as caption, its action
// line, the progress, the log, and the one button ("Abort" while a client is
// served, "Close" after). The window in the user interface paints it and
// forwards the button; without windows it is all there is.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TLoaderDialog {
 public:
  static constexpr const char* kAbort = "Abort";
  static constexpr const char* kClose = "Close";

  std::string Caption;
  std::string Action;
  int32_t Progress = 0;  // 0..100
  std::vector<std::string> Log;
  std::string ButtonText = kClose;
  bool Visible = false;

  // Set by the service: what the button does.
  std::function<void()> OnButton;
  // Set by the window: repaint after a change.
  std::function<void()> OnChanged;

  void Show();
  void Hide();
  void PressButton();
  void SetAction(std::string text);
  void SetProgress(int32_t percent);
  void AddLog(std::string text);
  void ClearFor(std::string caption);
  void SetButton(const char* text);

  // The window the user interface makes for a dialog, when it makes one.
  using FormMaker = std::function<std::shared_ptr<void>(TLoaderDialog&)>;
  static void SetFormMaker(FormMaker maker);

 private:
  void Changed();
  std::shared_ptr<void> form_;
};
