#pragma once
// A module tree model on a test scheduler, bound to an in-memory tree, with
// recording stand-ins for message boxes and for the controls a view lends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model/ApplicationView.h"
#include "app/model/EntryManager.h"
#include "app/model/MemoryTreeControl.h"
#include "app/model/ModelManager.h"
#include "app/ports/DeviceCommandPorts.h"
#include "app/ports/UiPorts.h"
#include "app/ports/ViewPorts.h"
#include "tests/runtime/TaskTestKit.h"

struct NotifierSpy : IUserNotifier {
  void Message(std::string_view text, MsgKind) override { messages.emplace_back(text); }
  void Beep() override {}
  std::vector<std::string> messages;
};

// A window pane or a form, by name.
struct PaneStub {
  std::string name;
  TViewParent Handle() { return reinterpret_cast<TViewParent>(this); }
};

inline std::string PaneName(TViewParent parent) {
  return parent == nullptr ? "-" : reinterpret_cast<PaneStub*>(parent)->name;
}

struct ViewControlStub : IViewControl {
  explicit ViewControlStub(PaneStub& home) : parent(home.Handle()) {}
  TViewParent Parent() const override { return parent; }
  void SetParent(TViewParent p) override { parent = p; }
  void SetVisible(bool on) override { visible = on; }
  TViewParent parent;
  bool visible = true;
};

class ModelFixture : public ::testing::Test {
 protected:
  ModelFixture() {
    model.Root().SetCaption("Project");
    model.Root().SetImageIndex(13);
    model.Refresh();
  }

  TModelItem& Add(TModelItem& parent, const std::string& caption, int image = -1) {
    TModelItem& item = model.CreateItem();
    item.SetCaption(caption);
    item.SetImageIndex(image);
    parent.AddChild(item);
    return item;
  }

  // A binding whose OnChange counts the calls.
  std::unique_ptr<TEntryManager> Bind(TMemoryTreeControl& control) {
    auto binding = std::make_unique<TEntryManager>(model, control, notifier);
    binding->OnChange = [this](TEntryManager&) { ++changes; };
    return binding;
  }

  TTreeNode Node(std::string_view path) { return tree.Find(path); }
  std::string SelectedPath() {
    std::string path;
    for (TTreeNode n = tree.Selected(); n != nullptr && n != tree.TopNode(); n = tree.Parent(n))
      path = tree.Text(n) + (path.empty() ? "" : "/" + path);
    return tree.Selected() == nullptr ? "<none>" : path;
  }

  TaskTestKit kit;
  TModelManager model{kit.scheduler};
  TMemoryTreeControl tree;
  NotifierSpy notifier;
  int changes = 0;
};

// What a view's form keeps per item: here, how often the item was shown.
struct ShownCount : TViewData {
  int shown = 0;
};

// A view that owns its "form": a home pane with a panel and a status bar,
// logging its notifications as "<view>:<event>".
class StubView : public TApplicationView {
 public:
  StubView(TApplicationViewFactory& factory, int id, std::vector<std::string>& log)
      : TApplicationView(factory), panel(form), status(form) {
    form.name = "form" + std::to_string(id);
    SetPanel(panel);
    SetStatusBar(status);
    OnNotify = [this, id, &log](TViewEvent event) {
      static const char* const names[] = {"data", "attached", "detached", "released", "created", "destroyed"};
      log.push_back(std::to_string(id) + ":" + names[event]);
      // The form makes its state object the first time an item is shown.
      if (event == veAttached) {
        if (Data() == nullptr) SetData(std::make_unique<ShownCount>());
        ++static_cast<ShownCount*>(Data())->shown;
      }
    };
  }
  PaneStub form;
  ViewControlStub panel;
  ViewControlStub status;
};

class StubFactory : public TApplicationViewFactory {
 public:
  explicit StubFactory(std::vector<std::string>& log) : log_(log) {}

 protected:
  std::unique_ptr<TApplicationView> CreateView() override {
    return std::make_unique<StubView>(*this, ++made_, log_);
  }

 private:
  std::vector<std::string>& log_;
  int made_ = 0;
};

// The module tree window's device commands as they reach the device, one
// line each.
struct DeviceCommandLog : IDeviceCommands {
  void StartProgram(const std::string& d) override { lines.push_back("start " + d); }
  void StopProgram(const std::string& d) override { lines.push_back("stop " + d); }
  void ResetDrive(const std::string& d) override { lines.push_back("reset " + d); }
  void Download(const std::string& d, const std::string& f, bool debug) override {
    lines.push_back("download " + d + " " + f + (debug ? " debug" : ""));
  }
  void LoadConfiguration(const std::string& d, const std::string& f) override { lines.push_back("load " + d + " " + f); }
  void SaveConfiguration(const std::string& d, const std::string& f) override { lines.push_back("save " + d + " " + f); }
  std::vector<std::string> lines;
};
