/*
 * PopRanged pops an integer and refuses anything outside the inclusive bounds, and PopAddress uses
 * it to fit an address into 32 bits.
 */
#include "script/host/HostClassBase.h"


namespace hostclass {

int64_t PopRanged(TContextInterface& context, const std::string& who, const char* what, int64_t low, int64_t high) {
  const int64_t value = context.PopInteger();
  if (value < low || value > high)
    throw Exception(who + ": " + what + " " + std::to_string(value) + " out of range");
  return value;
}

uint32_t PopAddress(TContextInterface& context, const std::string& who) {
  return static_cast<uint32_t>(PopRanged(context, who, "address", 0, UINT32_MAX));
}

}  // namespace hostclass
