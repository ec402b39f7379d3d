#include "devices/modules/ConfigurationUi.h"

namespace {
// Set once by start-up and read on the main thread only.
TConfigurationUi g_ui;
}  // namespace

const TConfigurationUi& ConfigurationUi() { return g_ui; }

void SetConfigurationUi(TConfigurationUi ui) { g_ui = std::move(ui); }
