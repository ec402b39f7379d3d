/*
 * Makes a model for a view only when its model item holds a section owned by a variable service;
 * otherwise the view gets none. The user name is the device's "UserName" property.
 */
#include "variables/VarAppView.h"

#include "app/model/ModelItem.h"
#include "devices/Device.h"
#include "variables/DirItem.h"
#include "variables/VariableService.h"

std::unique_ptr<TVarAppViewModel> TVarAppViewFactory::MakeModel(TVarAppView& view) {
  TDirItem* section = view.ModelItem() != nullptr ? view.ModelItem()->Data().As<TDirItem>() : nullptr;
  auto* service = section != nullptr ? dynamic_cast<TVariableService*>(&section->Owner()) : nullptr;
  if (service == nullptr) return nullptr;
  return std::make_unique<TVarAppViewModel>(*service, *section, service->Device().GetProperty("UserName"), manager_);
}
