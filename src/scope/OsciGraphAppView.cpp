/*
 * Builds a graph model for a setting's tree node, or none when the node holds no TOsciClient or
 * its setting has no service.
 */
#include "scope/OsciGraphAppView.h"

#include "app/model/ModelItem.h"
#include "scope/OsciClient.h"
#include "scope/OsciService.h"

std::unique_ptr<TOsciGraphViewModel> TOsciGraphViewFactory::MakeModel(TOsciGraphAppView& view) {
  TOsciClient* client = view.ModelItem() != nullptr ? view.ModelItem()->Data().As<TOsciClient>() : nullptr;
  if (client == nullptr || client->Service() == nullptr) return nullptr;
  return std::make_unique<TOsciGraphViewModel>(*client->Service(), *client);
}
