#pragma once
// Small per-thread settings that the runtime's threads apply when they start.
#include <string>

namespace platform {

// Shown by debuggers and `top -H`; Linux keeps the first 15 bytes.
void SetCurrentThreadName(const std::string& name);
// One step below normal, best effort: the I/O and scheduler threads of the
// program yield to the GUI thread under load.
void LowerCurrentThreadPriority();
// Process CPU time (user + system) in microseconds, for measurements.
long long ProcessCpuUs();

}  // namespace platform
