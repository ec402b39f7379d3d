/*
 * Pops the top string and hands it to the sink, if one is set.
 */
#include "script/SLScriptLogProcedure.h"

#include "script/SLContext.h"

void TSLScriptLogProcedure::Execute(TSLContext& context) {
  const std::string text = context.GetContextInterface().PopString();
  if (sink_) sink_(text);
}
