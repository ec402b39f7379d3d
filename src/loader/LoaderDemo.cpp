/*
 * Runs one load at a time. Load opens the file and asks for execution, each callback reads records
 * until it can answer with one command, and Released records whether the end record was reached
 * without failure.
 */
#include "loader/LoaderDemo.h"

#include <filesystem>
#include <system_error>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "loader/LoaderService.h"
#include "runtime/Exception.h"

void TLoaderDemo::Connect(TDeviceManager& devices, const std::string& deviceName) {
  if (!devices.HasDevice(deviceName)) throw Exception("LoaderDemo: no device with name '" + deviceName + "'");
  TDevice& device = devices.GetDevice(deviceName);
  auto* service = device.FindService<TLoaderService>(TLoaderService::kServiceName);
  if (service == nullptr) throw Exception("LoaderDemo: device '" + deviceName + "' has no loader service");
  // If the client is already linked to this service, nothing is done. Otherwise any other link
  // goes first, because Connect refuses a client that is already connected.
  if (client_.Service() == service) return;
  client_.Disconnect();
  client_.Connect(*service);
}

bool TLoaderDemo::Load(const std::string& fileName) {
  std::error_code error;
  // This is checked before the busy test, so a missing file raises even while a load runs.
  if (!std::filesystem::is_regular_file(fileName, error))
    throw Exception("file with name '" + fileName + "' doesn't exist");
  if (!IsConnected() || !Idle()) {
    if (OnBeep) OnBeep();
    return false;
  }
  auto file = std::make_unique<std::ifstream>(fileName, std::ios::binary);
  const auto size = std::filesystem::file_size(fileName, error);
  if (!*file || error) throw Exception("file with name '" + fileName + "' can't be opened");
  file_ = std::move(file);
  reader_ = std::make_unique<TIntelHexReader>(*file_);
  fileSize_ = size;
  lineCounter_ = 1;
  first_ = true;
  finished_ = false;
  records_ = 0;
  outcome_ = loNone;
  client_.Title = kTitle;
  client_.OnReleased = [this](TLoaderClient& client, bool failed) { Released(client, failed); };
  try {
    client_.Execute([this](TLoaderClient& client) { Callback(client); });
  } catch (...) {
    CloseFile();
    throw;
  }
  return true;
}

void TLoaderDemo::CloseFile() {
  reader_.reset();
  file_.reset();
}

void TLoaderDemo::Callback(TLoaderClient& client) {
  if (client.AbortRequested) {
    client.Abort();
    CloseFile();
    client.AddLogText(kAborted);
    return;
  }
  if (first_) {
    first_ = false;
    client.SetPlugin("WriteFlash");
  }
  // The file is gone after the end record, a format error or an abort, so any further callback can
  // only abort.
  if (!reader_) {
    client.Abort();
    return;
  }
  for (;;) {
    const TIntelHexReader::TResult result = reader_->Next();
    client.SetActionText("Line Nr. " + std::to_string(lineCounter_++));
    // For example, 2000 of 8000 bytes read shows 25 percent; an empty file shows 100 instead of
    // dividing by zero.
    client.SetProgress(fileSize_ == 0 ? 100 : static_cast<int32_t>(reader_->BytesRead * 100 / fileSize_));
    switch (result) {
      // An upper address record gives no command, and each callback must give one, so reading goes
      // on.
      case TIntelHexReader::hrContinue:
        continue;
      case TIntelHexReader::hrData:
        // The bytes are copied because the reader reuses Data for the next record, while SetData
        // keeps only the pointer.
        record_ = reader_->Data;
        ++records_;
        client.SetData(reader_->Address, record_.data(), false, static_cast<uint32_t>(record_.size()));
        return;
      case TIntelHexReader::hrEndOfFile:
        // Success is told only once the last block is on the drive.
        client.Finish();
        CloseFile();
        finished_ = true;
        return;
      case TIntelHexReader::hrFormatError:
        client.Abort();
        client.AddLogText(reader_->ErrorText);
        CloseFile();
        client.AddLogText(kFormatError);
        return;
    }
  }
}

void TLoaderDemo::Released(TLoaderClient& client, bool failed) {
  CloseFile();
  // For example, if the end record was reached but the service reports failure, the outcome is
  // loFailed.
  const bool loaded = finished_ && !failed;
  if (loaded) client.AddLogText(kLoaded);
  outcome_ = loaded ? loLoaded : loFailed;
}
