#pragma once
// Script snippets and tasks with the script window classes announced, the
// program's event dispatcher, and (when a test asks for it) a fake window
// behind every form: it records what the model asks of it, and a test
// plays the user through the model.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "script/host/EventDispatcher.h"
#include "script/host/ScriptForm.h"
#include "tests/script/host/HostFilesKit.h"

class FakeFormView : public IScriptFormView {
 public:
  FakeFormView(TScriptForm& model, std::vector<std::string>& calls, std::function<void(TScriptForm&)>& duringModal)
      : model_(model), calls_(calls), duringModal_(duringModal) {}
  void AddControl(size_t index, const TFormControl& control) override {
    calls_.push_back("add " + std::to_string(index) + " " + control.name);
  }
  void UpdateControl(size_t index, const TFormControl& control) override {
    calls_.push_back("update " + std::to_string(index) + " " + control.name);
  }
  void SetCaption(const std::string& caption) override { calls_.push_back("caption " + caption); }
  void SetGeometry(int64_t top, int64_t left, int64_t height, int64_t width) override {
    calls_.push_back("geometry " + std::to_string(top) + " " + std::to_string(left) + " " + std::to_string(height) +
                     " " + std::to_string(width));
  }
  void SetBorder(TFormBorder border) override { calls_.push_back("border " + std::to_string(static_cast<int>(border))); }
  void SetShown(bool shown) override { calls_.push_back(shown ? "show" : "hide"); }
  // The user acts inside the modal run as the test says; without an
  // EndModal the run ends as a close would.
  int64_t RunModal() override {
    calls_.push_back("modal");
    ended_.reset();
    if (duringModal_) duringModal_(model_);
    return ended_.value_or(kModalCancel);
  }
  void EndModal(int64_t result) override {
    calls_.push_back("end modal " + std::to_string(result));
    ended_ = result;
  }
  void Dispose() override {
    calls_.push_back("dispose");
    delete this;
  }

 private:
  TScriptForm& model_;
  std::vector<std::string>& calls_;
  std::function<void(TScriptForm&)>& duringModal_;
  std::optional<int64_t> ended_;
};

class ScriptFormTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    services_.Provide(&dispatcher_);
    TScriptClassOffers offers;
    TScriptFormSubsystem().OfferScriptClasses(offers);
    offers.Announce(environment_);
  }
  void TearDown() override {
    TScriptForm::SetViewFactory(nullptr);
    services_.Withdraw(&dispatcher_);
    HostFilesTest::TearDown();
  }
  // Every form from now on gets a fake window.
  void Watch() {
    TScriptForm::SetViewFactory([this](TScriptForm& form) -> IScriptFormView* {
      forms_.push_back(&form);
      return new FakeFormView(form, calls_, duringModal_);
    });
  }
  // The runner keeps the last run's context (and the instances it holds)
  // until the next run: a run of nothing lets them go.
  void ReleaseLastRun() { Run(""); }

  // The operand stack a task left, bottom first, as object text.
  std::string StackOf(TScriptTaskInterface& task) {
    TStackInterface& stack = task.GetContext()->OperandStack();
    std::string text;
    for (int i = stack.Count() - 1; i >= 0; --i) {
      std::string value = Encode(stack.Peek(i));
      while (!value.empty() && value.back() == ' ') value.pop_back();  // the encoder ends with a blank
      text += (text.empty() ? "" : " ") + value;
    }
    return text;
  }

  TEventDispatcher dispatcher_;
  std::vector<std::string> calls_;
  std::vector<TScriptForm*> forms_;
  std::function<void(TScriptForm&)> duringModal_;
};
