/*
 * Pops one string and hands it to the sink, if one is set.
 */
#include "script/SLLogProcedure.h"

#include "script/SLContext.h"

void TSLLogProcedure::Execute(TSLContext& context) {
  const std::string text = context.GetContextInterface().PopString();
  if (sink_) sink_(text);
}
