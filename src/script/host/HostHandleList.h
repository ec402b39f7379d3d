#pragma once
// What a host instance opened for a script, addressed by the script through
// its position in the list ("handle", 0 first). Entries stay until the
// instance goes; a handle the instance never gave out is refused.
#include <cstdint>
#include <string>
#include <vector>

#include "script/host/HostClassBase.h"

template <class Item>
class THostHandleList {
 public:
  // The new item's handle.
  int64_t Add(Item item) {
    items_.push_back(std::move(item));
    return static_cast<int64_t>(items_.size()) - 1;
  }
  // Pops a handle; one outside the list fails with "<who>: handle <n> out of range".
  Item& Pop(TContextInterface& context, const std::string& who) {
    const int64_t handle = hostclass::PopRanged(context, who, "handle", 0, static_cast<int64_t>(items_.size()) - 1);
    return items_[static_cast<size_t>(handle)];
  }

 private:
  std::vector<Item> items_;
};
