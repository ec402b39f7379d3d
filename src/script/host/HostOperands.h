#pragma once
// Operands the storage host classes share: any script object (nil too), and
// the debug flag of the calling context for what they load.
#include "script/SLContext.h"
#include "script/SLRef.h"

namespace hostclass {

// The object on top (which may be nil), popped and held.
TSLRef<TSLObject> PopAnyObject(TContextInterface& context);
// Whether the calling script runs with debug information: what it loads
// then carries its places in the text.
bool CallerWantsDebugInfo(TContextInterface& context);

}  // namespace hostclass
