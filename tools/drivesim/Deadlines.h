#pragma once
// The simulator's timers: callbacks due at a time on its own clock, run by
// the event loop in deadline order (equal deadlines in the order they were
// set). The loop sleeps in poll() until the earliest one.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace drivesim {

class Deadlines {
 public:
  using Id = uint64_t;

  Id At(double dueMs, std::function<void()> action) {
    const Id id = ++lastId_;
    entries_.emplace(std::make_pair(dueMs, id), std::move(action));
    return id;
  }
  std::optional<double> Next() const {
    if (entries_.empty()) return std::nullopt;
    return entries_.begin()->first.first;
  }
  // Runs every action due at `nowMs`, also those that become due while running.
  void RunDue(double nowMs) {
    while (!entries_.empty() && entries_.begin()->first.first <= nowMs) {
      auto action = std::move(entries_.begin()->second);
      entries_.erase(entries_.begin());
      action();
    }
  }

 private:
  std::map<std::pair<double, Id>, std::function<void()>> entries_;
  Id lastId_ = 0;
};

}  // namespace drivesim
