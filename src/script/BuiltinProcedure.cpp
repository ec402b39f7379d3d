/*
 * Builds built-in procedure objects whose class name comes from their script name and whose work
 * is a plain function, reached through Execute or, in subclasses, an overridden Run.
 */
#include "script/BuiltinProcedure.h"

#include "runtime/Exception.h"
#include "script/SLContext.h"

namespace {

std::string ProcedureClassName(std::string_view scriptName) {
  std::string name = "TSL";
  name += scriptName;
  // Only an ASCII lowercase first letter is raised: "add" gives "TSLAddProcedure", and an empty
  // name gives "TSLProcedure".
  if (name.size() > 3 && name[3] >= 'a' && name[3] <= 'z') name[3] = static_cast<char>(name[3] - 32);
  return name + "Procedure";
}

}  // namespace

TSLBuiltinProcedure::TSLBuiltinProcedure(bool autoRelease, std::string_view scriptName, TSLProcedureBody body)
    : TSLInternalProcedure(autoRelease), className_(ProcedureClassName(scriptName)), body_(body) {
  AddKind(kSLKindBuiltinProcedure);
}

TSLBuiltinProcedure::TSLBuiltinProcedure(bool autoRelease, std::string_view scriptName)
    : TSLInternalProcedure(autoRelease), className_(ProcedureClassName(scriptName)) {
  AddKind(kSLKindBuiltinProcedure);
}

void TSLBuiltinProcedure::Execute(TSLContext& context) {
  TSLContextImplementation* implementation = context.AsImplementation();
  // Bodies take the interpreter's own context class, so any other context fails here.
  if (implementation == nullptr) slops::Fail(*this, "needs an interpreter context");
  Run(*implementation);
}

void TSLBuiltinProcedure::Run(TSLContextImplementation& context) { body_(context, *this); }

void slops::Fail(const TSLBuiltinProcedure& self, const std::string& reason) {
  throw Exception(std::string(self.ClassName()) + ".Execute: " + reason);
}
