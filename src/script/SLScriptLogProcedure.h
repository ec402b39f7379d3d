#pragma once
// The procedure "log" (str →): hands the text to a sink, which for a script
// task is the debug log's information line ("***INFO: " + text). Whoever
// starts a script defines it in the script's top dictionary.
#include <functional>
#include <string>

#include "script/SLInternalProcedure.h"

class TSLScriptLogProcedure : public TSLInternalProcedure {
 public:
  using Sink = std::function<void(const std::string& text)>;
  TSLScriptLogProcedure(bool autoRelease, Sink sink) : TSLInternalProcedure(autoRelease), sink_(std::move(sink)) {}
  const char* ClassName() const override { return "TSLScriptLogProcedure"; }
  void Execute(TSLContext& context) override;

 private:
  Sink sink_;
};
