#pragma once
// The provider lock for a scope: BeginUpdate now, EndOfUpdate however the
// scope is left, so an error cannot leave every client waiting.
#include "devices/ServiceProvider.h"

class TProviderUpdate {
 public:
  explicit TProviderUpdate(TServiceProvider& provider) : provider_(provider) { provider_.BeginUpdate(); }
  ~TProviderUpdate() { provider_.EndOfUpdate(); }
  TProviderUpdate(const TProviderUpdate&) = delete;
  TProviderUpdate& operator=(const TProviderUpdate&) = delete;

 private:
  TServiceProvider& provider_;
};
