#include "script/host/TimerScriptClass.h"


#include "platform/Clock.h"

// Saturating: a huge interval means "never", not a deadline in the past.
void TScriptTimer::Start(TContextInterface& c) {
  const int64_t interval = c.PopInteger();
  const int64_t now = platform::NowMs();
  if (interval > 0 && now > INT64_MAX - interval)
    expiry_ = INT64_MAX;
  else if (interval < 0 && now < INT64_MIN - interval)
    expiry_ = INT64_MIN;
  else
    expiry_ = now + interval;
}

void TScriptTimer::IsExpired(TContextInterface& c) { c.PushBoolean(expiry_ < platform::NowMs()); }

void TScriptTimer::TicksToGo(TContextInterface& c) {
  const int64_t now = platform::NowMs();
  // Both sides are non-negative clock readings or saturated deadlines.
  c.PushInteger(expiry_ < 0 && now > INT64_MAX + expiry_ ? INT64_MIN : expiry_ - now);
}

const std::vector<TScriptTimer::TMethodEntry>& TScriptTimer::Methods() {
  static const std::vector<TMethodEntry> methods = {
      {"Start", &TScriptTimer::Start},
      {"IsExpired", &TScriptTimer::IsExpired},
      {"TicksToGo", &TScriptTimer::TicksToGo},
  };
  return methods;
}
