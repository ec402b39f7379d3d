/*
 * PopAnyObject takes a reference to the top object before dropping it, so the object outlives its
 * stack slot. The debug flag is read only when the context is the concrete implementation; any
 * other context answers false.
 */
#include "script/host/HostOperands.h"

#include "script/SLContextImpl.h"

namespace hostclass {

TSLRef<TSLObject> PopAnyObject(TContextInterface& context) {
  TSLRef<TSLObject> object(context.TopObject());
  context.DropTop();
  return object;
}

bool CallerWantsDebugInfo(TContextInterface& context) {
  const auto* implementation = dynamic_cast<const TSLContextImplementation*>(&context.Context());
  return implementation != nullptr && implementation->GetDebugFlag();
}

}  // namespace hostclass
