/*
 * Script methods that fill in a TFileDialogRequest held by the instance and run it through one
 * runner shared by the whole process. When no runner is set, the environment variable named by
 * kChoiceVariable gives the answer. Execute works on a copy of the request, so a cancelled dialog
 * leaves the stored file name as it was, and it pushes 1 or 0.
 */
#include "script/host/FileDialogScriptClass.h"

#include <cstdlib>

#include "runtime/Exception.h"

namespace {

TFileDialogInstance::Runner& DialogRunner() {
  // A function-local static, so every dialog instance shares one runner, which stays empty until
  // SetRunner is called.
  static TFileDialogInstance::Runner runner;
  return runner;
}

bool ChoiceFromEnvironment(TFileDialogRequest& request) {
  const char* choice = std::getenv(TFileDialogInstance::kChoiceVariable);
  // An empty value counts as a cancel, the same as an unset one.
  if (choice == nullptr || *choice == '\0') return false;
  request.fileName = choice;
  return true;
}

}  // namespace

void TFileDialogInstance::SetRunner(Runner runner) { DialogRunner() = std::move(runner); }

TFileDialogInstance::TFileDialogInstance(const THostEnvironment&, TContextInterface& context) {
  const int64_t kind = context.PopInteger();
  // Any kind other than 0 or 1 makes creation fail.
  if (kind != 0 && kind != 1) throw Exception("invalid FileDialog type");
  request_.save = kind == 1;
}

// The chosen name replaces the old one only when the user confirmed.
void TFileDialogInstance::Execute(TContextInterface& c) {
  TFileDialogRequest asked = request_;
  const bool confirmed = DialogRunner() ? DialogRunner()(asked) : ChoiceFromEnvironment(asked);
  if (confirmed) request_.fileName = asked.fileName;
  c.PushInteger(confirmed ? 1 : 0);
}

void TFileDialogInstance::Clear(TContextInterface&) {}
void TFileDialogInstance::SetFileName(TContextInterface& c) { request_.fileName = c.PopString(); }
void TFileDialogInstance::GetFileName(TContextInterface& c) { c.PushString(request_.fileName); }

void TFileDialogInstance::AddFilter(TContextInterface& c) {
  const std::string description = c.PopString();
  const std::string mask = c.PopString();
  // The description is on top and the mask below it; pairs are joined with "|". "Text" over
  // "*.txt", then "All" over "*.*", gives "Text|*.txt|All|*.*".
  if (!request_.filter.empty()) request_.filter += '|';
  request_.filter += description + "|" + mask;
}

void TFileDialogInstance::SetDefExt(TContextInterface& c) { request_.defaultExt = c.PopString(); }
void TFileDialogInstance::SetTitle(TContextInterface& c) { request_.title = c.PopString(); }

const std::vector<TFileDialogInstance::TMethodEntry>& TFileDialogInstance::Methods() {
  using M = TFileDialogInstance;
  static const std::vector<TMethodEntry> methods = {
      {"Execute", &M::Execute},         {"Clear", &M::Clear},         {"SetFileName", &M::SetFileName},
      {"GetFileName", &M::GetFileName}, {"AddFilter", &M::AddFilter}, {"SetDefExt", &M::SetDefExt},
      {"SetTitle", &M::SetTitle},
  };
  return methods;
}
