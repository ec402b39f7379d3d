// The script form window under the offscreen platform, driven through its
// model as the Form host class drives it: what the model changes shows, and
// what the user does reaches the model, without echoes either way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "script/host/ScriptForm.h"
#include "tests/ui/QtApp.h"
#include "ui/script/ScriptFormWindow.h"

namespace {

class ScriptFormWindowMirror : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    InstallQtScriptForms();
    form_ = std::make_unique<TScriptForm>("Mirror", 200, 300);
    // Each model event is kept as its event and control name joined by a space, so a close with no
    // name gives "FormClose " with a trailing space.
    form_->SetOnEvent([this](const TFormEvent& event) { events_.push_back(event.event + " " + event.name); });
    // SetUp finds the window by the caption given to the model, so it must run after
    // InstallQtScriptForms and after the form is built; if no window matches, window_ stays null
    // and the test's ASSERT catches it.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* window = dynamic_cast<TScriptFormWindow*>(widget); window && window->windowTitle() == "Mirror")
        window_ = window;
  }
  void TearDown() override {
    form_.reset();
    // Posted deletions are delivered here, before RemoveQtScriptForms, so no window deletion is
    // still pending when the forms are removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RemoveQtScriptForms();
  }
  size_t Add(TFormControlKind kind, const char* name, bool checked = false, int64_t modalResult = 0) {
    // Each control goes 30 below the one before it: the third control has top 60, so the 20-high
    // controls never overlap.
    const auto top = static_cast<int64_t>(form_->Controls().size()) * 30;  // one below the other
    TFormControl control;
    control.kind = kind;
    control.name = control.text = name;
    control.top = top;
    control.width = 80;
    control.height = 20;
    control.modalResult = modalResult;
    control.checked = checked;
    // The returned index is the control's place in Controls(), and the same index serves
    // window_->Control.
    return form_->Add(control, "");
  }
  template <class Widget>
  Widget& Control(size_t index) {
    // qobject_cast gives null for the wrong widget type, so the caller must name the type that
    // matches the control's kind.
    return *qobject_cast<Widget*>(window_->Control(index));
  }

  std::unique_ptr<TScriptForm> form_;
  // The QPointer turns null once the window is deleted, which lets a test see the window go.
  QPointer<TScriptFormWindow> window_;
  std::vector<std::string> events_;
};

TEST_F(ScriptFormWindowMirror, ModelChangesShowAndTheUsersChoicesReachTheModel) {
  ASSERT_TRUE(window_);
  EXPECT_FALSE(window_->isVisible()) << "hidden until shown";
  form_->Show();
  EXPECT_TRUE(window_->isVisible());

  const size_t r1 = Add(TFormControlKind::Radio, "r1", true);
  const size_t r2 = Add(TFormControlKind::Radio, "r2");
  form_->Change(r1, [](TFormControl& radio) { radio.checked = false; });
  EXPECT_FALSE(Control<QRadioButton>(r1).isChecked()) << "a script may clear the checked radio button";
  form_->Change(r2, [](TFormControl& radio) { radio.checked = true; });
  EXPECT_TRUE(Control<QRadioButton>(r2).isChecked());
  QCoreApplication::processEvents();  // the canvas takes its size
  QTest::mouseClick(&Control<QRadioButton>(r1), Qt::LeftButton, {}, QPoint(5, 10));  // on its indicator
  // The click reaches the model, and since only one radio button is checked, r2 is cleared in the
  // model as well.
  EXPECT_TRUE(form_->Controls()[r1].checked);
  EXPECT_FALSE(form_->Controls()[r2].checked);

  const size_t combo = Add(TFormControlKind::Combo, "cb");
  form_->Change(combo, [](TFormControl& box) {
    box.items = {"a", "b"};
    box.selected = 1;
  });
  EXPECT_EQ(Control<QComboBox>(combo).count(), 2);
  EXPECT_EQ(Control<QComboBox>(combo).currentIndex(), 1);
  // Even a selection set from code, not by a click, is passed on to the model.
  Control<QComboBox>(combo).setCurrentIndex(0);
  EXPECT_EQ(form_->Controls()[combo].selected, 0);
  form_->Change(combo, [](TFormControl& box) {
    box.enabled = false;
    box.visible = false;
  });
  EXPECT_FALSE(Control<QComboBox>(combo).isEnabled());
  EXPECT_FALSE(Control<QComboBox>(combo).isVisible());

  form_->SetCaption("Other");
  EXPECT_EQ(window_->windowTitle(), "Other");
  form_->SetSize(150, 250);
  form_->SetPosition(20, 30);
  // SetSize takes height then width and SetPosition takes top then left, so the window lands at x
  // 30, y 20 with width 250 and height 150.
  EXPECT_EQ(window_->geometry(), QRect(30, 20, 250, 150));
  form_->SetBorder(TFormBorder::Dialog);
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize()) << "a dialog border is not resized by the user";
  EXPECT_TRUE(window_->isVisible());
  // gtest streams the failure message only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(events_.empty()) << "changes by the model are no user events: " << events_.front();
}

// Escape clicks the cancel button when there is one and does nothing
// otherwise; a close hides the window and tells the model.
TEST_F(ScriptFormWindowMirror, EscapeClicksTheCancelButtonAndCloseHides) {
  form_->Show();
  QTest::keyClick(window_.data(), Qt::Key_Escape);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(events_.empty());
  // The OK button is added first, so Escape has to pick the button by its modal result and not by
  // its place.
  Add(TFormControlKind::Button, "ok", false, kModalOk);
  const size_t cancel = Add(TFormControlKind::Button, "cancel", false, kModalCancel);
  QTest::keyClick(window_.data(), Qt::Key_Escape);
  // LastButton points into Controls(), so it is compared by address.
  EXPECT_EQ(form_->LastButton(), &form_->Controls()[cancel]);
  EXPECT_TRUE(window_->isVisible()) << "shown without Execute: a modal result closes nothing";
  window_->close();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(form_->Shown());
  EXPECT_EQ(events_, (std::vector<std::string>{"ButtonClick cancel", "FormClose "}));
  form_.reset();
  // Posted deletions must be delivered before the QPointer can turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window_.isNull()) << "the window goes with its model";
}

}  // namespace
