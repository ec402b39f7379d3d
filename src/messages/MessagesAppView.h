#pragma once
// The messages view as the module tree window shows it for a messages
// service's node: a window whose logic is a TMessagesViewModel made for the
// service while the view is attached.
#include <memory>

#include "app/model/ModelWindowView.h"
#include "messages/MessagesViewModel.h"

// The form of a messages view: its panel (the list with its actions), its
// status bar, and the model it shows.
using IMessagesViewForm = IModelWindowForm<TMessagesViewModel>;
using TMessagesAppView = TModelWindowView<TMessagesViewModel>;

class TMessagesViewFactory final : public TModelWindowFactory<TMessagesViewModel> {
 public:
  ~TMessagesViewFactory() override { FreeViews(); }

 protected:
  const char* ClassName() const override { return "TMessagesViewFactory"; }
  std::unique_ptr<TMessagesViewModel> MakeModel(TMessagesAppView& view) override;
};
