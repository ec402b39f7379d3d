/*
 * Holds the state shared by plugins. Open starts a run with no error, and Fail raises
 * "<ClassName>.<operation>: <reason>".
 */
#include "loader/LoaderPlugin.h"

#include "runtime/Exception.h"

void TLoaderPlugin::Fail(const char* operation, const std::string& reason) const {
  throw Exception(std::string(ClassName()) + "." + operation + ": " + reason);
}

void TLoaderPlugin::Open(TCallback callback) {
  if (open_ || busy_) Fail("Open", "plugin state error");
  callback_ = std::move(callback);
  open_ = true;
  error_ = false;
  errorText_.clear();
}

void TLoaderPlugin::Notify() const {
  // A plugin without a callback wakes nobody.
  if (callback_) callback_();
}

void TLoaderPlugin::SetError(std::string text) {
  error_ = true;
  errorText_ = std::move(text);
}
