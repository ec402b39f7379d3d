/*
 * Keeps a client's link to the loader service and guards its calls. Progress and log calls need
 * the client to be current; commands must come from inside its callback, one per callback.
 */
#include "loader/LoaderClient.h"

#include "loader/LoaderService.h"
#include "runtime/Exception.h"

TLoaderClient::~TLoaderClient() {
  // The client leaves the service when destroyed, so the service is not left holding it.
  if (service_ != nullptr) service_->RemoveClient(*this);
}

void TLoaderClient::Fail(const char* operation, const std::string& reason) const {
  // For example, "TLoaderClient.Execute: not connected to loader service"; a subclass puts its own
  // ClassName in front.
  throw Exception(std::string(ClassName()) + "." + operation + ": " + reason);
}

void TLoaderClient::Connect(TLoaderService& service) {
  if (service_ != nullptr) Fail("Connect", "already connected");
  // Nothing here sets service_; that is left to the service, which is a friend of this class.
  service.AddClient(*this);
}

void TLoaderClient::Disconnect() {
  if (service_ != nullptr) service_->RemoveClient(*this);
}

void TLoaderClient::Execute(TCallback callback) {
  if (service_ == nullptr) Fail("Execute", "not connected to loader service");
  service_->RequestExecution(*this, std::move(callback));
}

void TLoaderClient::CheckCurrent(const char* operation) const {
  if (service_ == nullptr || state_ != csCurrent) Fail(operation, "not current client");
}

void TLoaderClient::SetPlugin(const std::string& name) {
  CheckCurrent("SetPlugin");
  service_->SetCurrentPlugin(name);
}

void TLoaderClient::SetActionText(const std::string& text) {
  CheckCurrent("SetActionText");
  // Without a dialog the text is dropped, and this is not an error.
  if (TLoaderDialog* dialog = service_->Dialog()) dialog->SetAction(text);
}

void TLoaderClient::SetProgress(int32_t percent) {
  CheckCurrent("SetProgress");
  if (TLoaderDialog* dialog = service_->Dialog()) dialog->SetProgress(percent);
}

void TLoaderClient::AddLogText(const std::string& text) {
  CheckCurrent("AddLogText");
  if (TLoaderDialog* dialog = service_->Dialog()) dialog->AddLog(text);
}

void TLoaderClient::CheckCommand(const char* operation) const {
  if (!inCallback_ || state_ != csCurrent) Fail(operation, "command is only allowed in callback method");
  if (command_ != cmNone) Fail(operation, "only one command allowed in callback method");
}

void TLoaderClient::SetData(uint32_t address, void* data, bool last, uint32_t length) {
  CheckCommand("SetData");
  // Only the pointer is kept, not the bytes, so the caller's buffer must outlive the callback.
  command_ = cmSetData;
  address_ = address;
  data_ = data;
  last_ = last;
  length_ = length;
}

void TLoaderClient::Finish() {
  CheckCommand("Finish");
  command_ = cmFinish;
}

void TLoaderClient::Abort() {
  CheckCommand("Abort");
  command_ = cmAbort;
}
