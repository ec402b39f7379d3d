/*
 * Keeps the host script classes the subsystems offer, sorted by their place in a fixed
 * announcement order, and announces them to the storage manager in that order. Offer inserts each
 * maker at its place, so the order of the Offer calls does not change the order of announcement.
 */
#include "app/install/ScriptClassOffers.h"

#include <algorithm>

#include "platform/AsciiText.h"
#include "runtime/Exception.h"
#include "script/StorageManager.h"

const std::vector<std::string_view>& TScriptClassOffers::AnnouncementOrder() {
  static const std::vector<std::string_view> order = {
      "ArchiveManager", "BlockReader",   "BlockWriter",          "Comm",          "Device",
      "FileDialog",     "Form",          "LogFile",              "LogMemo",       "ParameterService",
      "StorageObjectManager",            "TalkInterface",        "Timer",         "UnitService",
      "DriveService",   "EventDispatcher", "PrintService"};
  return order;
}

void TScriptClassOffers::Offer(std::string_view name, TMaker make) {
  const std::vector<std::string_view>& order = AnnouncementOrder();
  const auto place = std::find_if(order.begin(), order.end(),
                                  [name](std::string_view known) { return platform::AsciiEquals(known, name); });
  if (place == order.end())
    throw Exception("TScriptClassOffers.Offer: class '" + std::string(name) +
                    "' has no place in the announcement order");
  const size_t index = static_cast<size_t>(place - order.begin());
  // Finds the first offer whose place is not before this one; inserting there keeps offers_
  // sorted. Example: with places 2 and 9 offered, "Device" at place 4 goes between them.
  const auto at =
      std::find_if(offers_.begin(), offers_.end(), [index](const auto& offer) { return offer.first >= index; });
  // An equal place means the same class name, offered a second time.
  if (at != offers_.end() && at->first == index)
    throw Exception("TScriptClassOffers.Offer: class '" + std::string(name) + "' offered twice");
  offers_.emplace(at, index, std::move(make));
}

void TScriptClassOffers::Announce(const THostEnvironment& environment) const {
  if (environment.storage == nullptr) throw Exception("TScriptClassOffers.Announce: no storage manager");
  for (const auto& [index, make] : offers_)
    environment.storage->AnnounceScriptClass(AnnouncementOrder()[index], make(environment), 1);
}

std::vector<std::string> TScriptClassOffers::Names() const {
  std::vector<std::string> names;
  // The names come from the order's spelling, not from the text passed to Offer.
  for (const auto& offer : offers_) names.emplace_back(AnnouncementOrder()[offer.first]);
  return names;
}
