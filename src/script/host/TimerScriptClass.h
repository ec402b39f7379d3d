#pragma once
// "Timer": a millisecond deadline on the program's monotonic 64-bit clock.
// A timer never started has the deadline 0 and counts as expired.
#include <cstdint>
#include <vector>

#include "script/host/HostClassBase.h"

class TScriptTimer {
 public:
  static constexpr const char* kScriptName = "Timer";
  using TMethodEntry = THostClassOf<TScriptTimer>::TMethodEntry;
  static const std::vector<TMethodEntry>& Methods();

  TScriptTimer(const THostEnvironment&, TContextInterface&) {}

  void Start(TContextInterface& c);
  void IsExpired(TContextInterface& c);
  void TicksToGo(TContextInterface& c);

 private:
  int64_t expiry_ = 0;
};

using TTimerScriptClass = THostClassOf<TScriptTimer>;
