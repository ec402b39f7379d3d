#pragma once
// The host script classes the subsystems offer, announced together right
// after the storage manager exists and in one fixed order, whichever
// subsystem offers them: scripts and the class list see the same order in
// every build. A class must have its place in that order before it can be
// offered.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/install/HostEnvironment.h"
#include "script/ScriptClass.h"

class TScriptClassOffers {
 public:
  using TMaker = std::function<std::unique_ptr<TScriptClass>(const THostEnvironment&)>;

  // Every name a host class may have, in the order of announcement.
  static const std::vector<std::string_view>& AnnouncementOrder();

  // Raises "TScriptClassOffers.Offer: ..." for a name without a place in the
  // order or offered before.
  void Offer(std::string_view name, TMaker make);
  template <class Class>
  void Offer(std::string_view name) {
    Offer(name, [](const THostEnvironment& environment) { return std::make_unique<Class>(environment); });
  }

  // Announces the offered classes in the order, flags 1. A name announced
  // already fails with the storage manager's error.
  void Announce(const THostEnvironment& environment) const;
  // The offered names in the order they are announced.
  std::vector<std::string> Names() const;

 private:
  std::vector<std::pair<size_t, TMaker>> offers_;  // place in the order, maker; sorted by place
};
