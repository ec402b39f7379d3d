/*
 * Moves a listener onto one talk connection, leaving any earlier one first, and takes it off
 * again.
 */
#include "talk/TalkListener.h"

#include "talk/TalkConnection.h"

void TTalkListener::Attach(TTalkConnection& service) {
  Detach();
  service.AddListener(*this);
}

void TTalkListener::Detach() {
  if (service_ != nullptr) service_->RemoveListener(*this);
}
